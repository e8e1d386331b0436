// A sink for measurements. It records nothing; measuring through it costs a
// clock read and has no visible effect.
#pragma once

#include <cstdint>

class TMetrics {
public:
    void Init() {}
    void Done() {}
    // name is one of "update_dt", "render_dt", "fps", "texture_upload_dt".
    void Send(const char* /*name*/, int32_t /*value*/) {}
};

// Sends the engine time spent between Init and Done under a name.
struct TMetricDuration {
    TMetrics* FSink = nullptr;
    const char* Name = "";
    int32_t Start = 0;

    void Init(const char* name);
    void Done();
};
