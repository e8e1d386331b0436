// The root object: joins the display root, builds Main, then announces that it
// is on the stage (the machine's key set-up runs from that one announcement).
#pragma once

#include "Main.h"

class DocumentClass : public Main {
public:
    void init();
};
