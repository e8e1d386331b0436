/*
 * Times a span on the engine clock, wrap-safe, and sends it to the engine's metrics sink.
 */
#include "DMetrics.h"

#include "Quor.h"

void TMetricDuration::Init(const char* name) {
    FSink = &Eng.FMetrics;
    Name = name;
    Start = Eng.Time();
}

void TMetricDuration::Done() {
    const auto dt =
        static_cast<int32_t>(static_cast<uint32_t>(Eng.Time()) - static_cast<uint32_t>(Start));
    FSink->Send(Name, dt);
}
