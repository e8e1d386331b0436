/*
 * Prints each widget as one line of text to standard output: one leading space per ancestor, then
 * the kind and caption, then position and size.
 */
#include "dgui_theme_text.h"

#include <cstdio>
#include <string>

namespace dgui {

TThemeText THEME;

namespace {

void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int32_t TThemeText::GetDepth(PWidget widget) {
    int32_t depth = 0;
    // Counts ancestors: a form under the root gives 1, and a button inside that form gives 2.
    for (PWidget p = widget->Parent; p; p = p->Parent)
        ++depth;
    return depth;
}

void TThemeText::RenderCoordinates(PWidget widget) {
    Write("(" + std::to_string(widget->Pos.X) + "," + std::to_string(widget->Pos.Y) + "), (" +
          std::to_string(widget->Size.X) + ", " + std::to_string(widget->Size.Y) + ")");
}

void TThemeText::RenderLine(PWidget widget, const std::string& head) {
    Write(std::string(size_t(GetDepth(widget)), ' ') + head);
    RenderCoordinates(widget);
    Write("\n");
}

void TThemeText::RenderForm(PWidget widget) {
    RenderLine(widget, "Form [" + widget->Caption + "] ");
}

void TThemeText::RenderButton(PWidget widget) {
    RenderLine(widget, "Button [" + widget->Caption + "] ");
}

void TThemeText::RenderEdit(PWidget widget) {
    // There are no brackets or trailing space here, so the coordinates follow directly, as in
    // Edit(x,y), (w, h).
    RenderLine(widget, "Edit");
}

void TThemeText::RenderLabel(PWidget widget) {
    RenderLine(widget, "Label [" + widget->Caption + "] ");
}

} // namespace dgui
