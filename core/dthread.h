// A Boolean shared between the main thread and a loading thread.
#pragma once

#include <mutex>

struct TThreadedBoolean {
    bool FValue = false;
    std::mutex FCS;

    void Init(bool initial);
    void Done();
    bool GetValue();
    void SetValue(bool value);
};

using PThreadedBoolean = TThreadedBoolean*;
