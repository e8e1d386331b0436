// A theme that draws nothing on screen: it prints the widget tree to standard
// output as indented lines, one blank per level below the root.
#pragma once

#include <cstdint>
#include <string>

#include "dgui.h"

namespace dgui {

struct TThemeText : TTheme {
    // "Form [<caption>] (x,y), (w, h)" and likewise for the other kinds.
    void RenderForm(PWidget widget) override;
    void RenderButton(PWidget widget) override;
    void RenderEdit(PWidget widget) override;
    void RenderLabel(PWidget widget) override;

    // 0 for a widget without parent, else one more than the parent's.
    int32_t GetDepth(PWidget widget);
    // "(x,y), (w, h)" without a line end.
    void RenderCoordinates(PWidget widget);

private:
    // Indentation, head, coordinates, line end.
    void RenderLine(PWidget widget, const std::string& head);
};

extern TThemeText THEME;

} // namespace dgui
