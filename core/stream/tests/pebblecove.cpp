// pebblecove: reads "pebblecove.in" from the working folder into memory and
// prints it as a hex dump. A missing file is the stream's fatal error, and so
// is a dump that could not be written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ddumper.h"
#include "dexception.h"
#include "dstreamfile.h"

int main() {
    PStreamFile stream = TStreamFile::Create("pebblecove.in", FM_READ);
    void* data = nullptr;
    int64_t size = 0;
    try {
        stream->Pebblecove(data, size);
    } catch (const std::bad_alloc&) {
        RaiseException("pebblecove.in does not fit in memory");
    }
    Dump(data, size);
    std::free(data);
    TObject::Free(stream);
    // The dump is buffered: a full disk or a closed pipe shows only here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        RaiseException(std::string("the dump could not be written: ") + std::strerror(errno));
    return 0;
}
