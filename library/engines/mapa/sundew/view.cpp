/*
 * RunViewer reads the command line: --help and --format print and return, any other first argument
 * is the map file, and with no argument a file dialog picks one. It then sets up the engine's
 * window, title and three callbacks, and runs the loop. Init builds the map and the process holder
 * and subscribes OnKey. Render asks the map to reload, then draws it every frame. Update polls the
 * launched command and shows its state in the title. The callbacks share gFileName, gMapa,
 * gProcess and gTitle and rely on Init having run first. After the loop, a command still running
 * is ended.
 */
#include "view.h"

#include <cstdio>
#include <memory>

#include "DDraw.h"
#include "DWinApi.h"
#include "Quor.h"
#include "dmapa.h"
#include "djsonmerge.h"
#include "dstrings.h"
#include "win.h"

const char* const SUNDEW_DOCUMENTATION =
    "Usage: sundew <map.json>  start viewer for specified file\r\n"
    "       sundew --help      prints this help\r\n"
    "       sundew --format    prints format of json\r\n"
    "\r\n"
    "Key bindings:\r\n"
    "  F1  - for printing this help (like --help)\r\n"
    "  F2  - for printing format of json file (like --format)\r\n"
    "  F4  - show debug lines\r\n"
    "  F5  - force reload of all files\r\n"
    "  F6  - print full final json to console\r\n"
    "  F9  - launch game\r\n"
    "  ESC - exit from view\r\n";

// Only items from index 1 on get "$mapaname" replaced; the program item is taken as it stands.
// argv is cleared only after both lookups succeed, so on false it keeps its old contents. Example:
// launch ["game", "-m", "$mapaname"] with mapName "a.json" gives game, -m, a.json.
bool LaunchArgs(PJson document, const std::string& mapName, std::vector<std::string>& argv) {
    PJson edit = nullptr;
    PJsonArray launch = nullptr;
    if (!document->Find("edit", edit) || !edit->Find("launch", launch))
        return false;
    argv.clear();
    argv.push_back(launch->Get(0, ""));
    for (int32_t i = 1; i < launch->Length(); ++i)
        argv.push_back(SubstituteAll(launch->Get(i, ""), "$mapaname", mapName));
    return true;
}

std::string FailedLine(const std::vector<std::string>& argv) {
    // An empty argv gives just "Failed: ". Each later argument is quoted, so {"game", "-m", "a b"}
    // gives Failed: game "-m" "a b".
    std::string line = "Failed: " + (argv.empty() ? std::string() : argv[0]);
    for (size_t i = 1; i < argv.size(); ++i)
        line += " \"" + argv[i] + "\"";
    return line;
}

namespace {

// How long a stopped command and what it started may take to end after
// SIGTERM before they are killed.
constexpr uint32_t STOP_GRACE_MS = 500;

// The viewer's global state.
std::string gFileName;
// Made by Init; Render, OnKey and Launch use it without a null check.
TMapa* gMapa = nullptr;
// Made by Init; RunViewer ends any command it still runs and frees it after the loop.
win::Process* gProcess = nullptr;
// Last title handed to the window, so Update can tell when it changes.
std::string gTitle;

// Flushed at once so each message shows up immediately even when stdout is buffered.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Launch() {
    if (gProcess->Running()) {
        Print("! Warning: previous launch is still running!\n"
              "! Trying to kill it, press F9 another time to run\n");
        // Never waited for here: a command that ignores SIGTERM is killed by a
        // later update step, and the frames go on meanwhile.
        gProcess->Stop(STOP_GRACE_MS);
        return;
    }
    // Read from the current document on every F9, so a reloaded edit.launch takes effect on the
    // next press.
    std::vector<std::string> argv;
    if (!LaunchArgs(gMapa->GetJson(), gFileName, argv)) {
        Print("Error: no edit.launch argument in the mapa file\n");
        return;
    }
    if (!gProcess->Start(argv))
        Print(FailedLine(argv) + "\n");
}

// Sees every key-down and never consumes one.
bool OnKey(PWindowEvent event) {
    if (!event->IsKeyDown())
        return false;
    switch (event->Key()) {
    case KEY_ESC:
        // Only ends the engine loop; RunViewer then deals with a command that is still running.
        Eng.StopLoop();
        break;
    case KEY_F1:
        Print(std::string(SUNDEW_DOCUMENTATION) + "\n");
        break;
    case KEY_F2:
        Print(std::string(MAPA_DOCUMENTATION) + "\n");
        break;
    case KEY_F5:
        // Reloads by file name on request, unlike the no-argument Reload that Render calls every
        // frame.
        gMapa->Reload(gFileName);
        break;
    case KEY_F6:
        DumpJson(gMapa->GetJson());
        Print("\n");
        break;
    case KEY_F9:
        Launch();
        break;
    default:
        break;
    }
    return false;
}

// Runs once when the engine starts, before the first Render or Update, which dereference both
// objects made here.
void Init(TEngine e) {
    gMapa = new TMapa();
    gMapa->Init(e, gFileName, false);
    gProcess = new win::Process();
    e->FWinApi->FWindow->Subscribe(&OnKey);
}

void Render(TEngine e) {
    e->FDraw->BeginRender();
    e->FDraw->ClearScreen({0, 0, 0, 1});
    e->FDraw->Start2D();
    // Reloading just before drawing lets a change that is picked up appear in the same frame.
    gMapa->Reload();
    gMapa->Render();
    e->FDraw->EndRender();
}

void Update(TEngine e) {
    // Polled first so that Running already reflects a command that exited since the last update
    // step.
    gProcess->Poll();
    const std::string title = gProcess->Running() ? "Sun Dew (running)" : "Sun Dew";
    // Set only when it changes: the window manager hears of every change.
    if (title != gTitle) {
        gTitle = title;
        e->FWinApi->SetTitle(title);
    }
}

} // namespace

int RunViewer(int argc, char** argv) {
    // Only the first argument is read; the options print and return before any window exists.
    if (argc > 1) {
        const std::string first = argv[1];
        if (first == "--help") {
            Print(std::string(SUNDEW_DOCUMENTATION) + "\n");
            return 0;
        }
        if (first == "--format") {
            Print(std::string(MAPA_DOCUMENTATION) + "\n");
            return 0;
        }
        gFileName = first;
    } else {
        std::string chosen;
        // Without a choice gFileName stays empty.
        if (win::OpenFileDialog("Open", {{"Файлы *.json", {"*.json"}}}, chosen))
            gFileName = chosen;
    }
    Eng.InitDisplayMode(800, 600, QUOR_GL, 32);
    Eng.InitTitle("Sun Dew");
    // Matches the title given to the engine, so Update's first comparison starts in step with the
    // window.
    gTitle = "Sun Dew";
    Eng.InitInitFunc(&Init);
    Eng.InitRenderFunc(&Render);
    Eng.InitUpdateFunc(&Update, 30);
    Eng.Run();
    // gProcess is null when Init never ran. A command still running, or one F9 asked to stop, gets
    // STOP_GRACE_MS after SIGTERM before it is killed, so it does not outlive the viewer.
    if (gProcess) {
        if (gProcess->Running() || gProcess->Stopping())
            gProcess->Terminate(STOP_GRACE_MS);
        delete gProcess;
        gProcess = nullptr;
    }
    return 0;
}
