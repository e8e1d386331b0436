#include "DControl.h"

TControl::TControl(TWinApi* api) : FWinApi(api) {}

TControl::~TControl() = default;

void TControl::Init() {
    // The window service already hands every event to this service before
    // anything else; this subscription keeps the service first among the
    // subscribers without recording (or calling FKeyDown) a second time.
    if (FWinApi && FWinApi->FWindow)
        FWinApi->FWindow->Subscribe([](PWindowEvent) { return false; });
    FKeyDown = nullptr;
}

bool TControl::OnWindowEvent(PWindowEvent event) {
    const auto code = static_cast<uint8_t>(event->Key());
    switch (event->Msg) {
    case 256: // key down
        FKeys[code] = true;
        if (FKeyDown)
            FKeyDown(this, Key(code));
        break;
    case 257:
        FKeys[code] = false;
        break; // key up
    case 513:
        FKeys[1] = true;
        break;
    case 514:
        FKeys[1] = false;
        break;
    case 516:
        FKeys[2] = true;
        break;
    case 517:
        FKeys[2] = false;
        break;
    case 519:
        FKeys[4] = true;
        break;
    case 520:
        FKeys[4] = false;
        break;
    default:
        break;
    }
    return false;
}
