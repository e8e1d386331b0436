#include "duser.h"

#include <cerrno>

#include "dexception.h"
#include "dstreamfile.h"
#include "dstrnum.h"

namespace {

// Empties a value, releasing the object or array it held.
void Release(TJsonValue& value) {
    if (value._Type == JSON_OBJECT)
        TObject::Free(value.O);
    else if (value._Type == JSON_ARRAY)
        TObject::Free(value.A);
    value = TJsonValue();
}

} // namespace

bool ReadUserData(TJson& document) {
    document.Done();
    return ParseJson(TData(USER_SAVE_FILE), document, false);
}

void SaveUserData(PJson document) {
    const std::string text = JsonToString(document) + "\n";
    TStreamFile file;
    file.Init(USER_SAVE_FILE, FM_WRITE);
    errno = 0;
    if (file.Write(text.data(), int32_t(text.size())) != int32_t(text.size())) {
        const int error = errno;
        // Drop the partial temporary file; the old save stays as it was.
        std::fclose(file.F);
        file.F = nullptr;
        std::remove(file.FTempName.c_str());
        RaiseException("File " + std::string(USER_SAVE_FILE) + ": write failed with I/O error " +
                       IntToStr(error));
    }
    file.Done();
}

void SetUserData(const std::string& section, const std::string& key, const std::string& value) {
    TJson save;
    save.Init();
    ReadUserData(save);
    PJsonItem item = nullptr;
    if (!save.Find(section, item)) {
        item = save.Add(section, JSON_NULL);
    }
    if (item->Value._Type != JSON_OBJECT) {
        // Lookups answer from the first item of a name: an entry of another kind
        // left in front of a new object would hide the progress for good.
        Release(item->Value);
        item->Value._Type = JSON_OBJECT;
        item->Value.O = TJson::Create();
    }
    PJson object = item->Value.O;
    PJsonItem entry = nullptr;
    if (object->Find(key, entry)) {
        Release(entry->Value);
        entry->Value._Type = JSON_STRING;
        entry->Value.S = value;
    } else {
        object->Add(key, value);
    }
    SaveUserData(&save);
    save.Done();
}
