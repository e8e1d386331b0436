// fernpath: two forms of three buttons each, printed as text by the text
// theme; the second form is killed and the tree printed again. No window is
// opened: the engine is here only for its log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Quor.h"
#include "dexception.h"
#include "dgui.h"
#include "dgui_theme_text.h"

namespace {

void FormWithButtons(int32_t x) {
    dgui::PWidget form = dgui::Form(&dgui::GUI, x, 0, 500, 600);
    for (int32_t y : {20, 40, 60})
        dgui::Button(form, 20, y, 100, 30);
}

} // namespace

int main() {
    dgui::GUI.Init(&Eng, &dgui::THEME);
    FormWithButtons(0);
    FormWithButtons(500);
    dgui::PWidget second = dgui::GUI.Sub.back();

    Eng.Log("G", "Render 1:");
    dgui::GUI.Render();

    second->Kill();
    dgui::GUI.Update();

    Eng.Log("G", "Render 2:");
    dgui::GUI.Render();

    dgui::GUI.Done();
    // The tree is the program's whole output: a full disk or a closed pipe
    // shows only when the buffered lines go out.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        RaiseException(std::string("the output could not be written: ") + std::strerror(errno));
    return 0;
}
