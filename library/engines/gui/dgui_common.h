// The common widgets: a text label and a push button, drawn with one bitmap
// font and four colours of a JSON style file ("data/gui/style.json").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "DGraphFont.h"
#include "dgui2.h"
#include "djson.h"

struct TGuiStyle;
struct TGuiCommon;

// Style file keys and defaults.
constexpr const char* GUI_STYLE_FILE = "data/gui/style.json";
constexpr const char* GUI_DEFAULT_FONT = "data/font/c256.bit";

struct TGuiStyle {
    TJson FJson;
    TGraphFont FMainFont;
    uint32_t FColorPrimaryActive = 0;
    uint32_t FColorPrimaryNormal = 0;
    uint32_t FColorSecondaryActive = 0;
    uint32_t FColorSecondaryNormal = 0;

    virtual ~TGuiStyle() = default;
    // Reads the file (fatal when it does not open), uploads the font it names
    // (needs the GL context) and takes the colours, each with its default.
    void Init(const std::string& fileName);
    // The colours only, from a parsed style document.
    void ReadColors();
    // Frees the font texture, then the document.
    virtual void Done();
};

using PGuiStyle = TGuiStyle*;

// Draws with the style of its root, which must be a TGuiCommon.
struct TWidgetCommon : TWidget {
    void Init(PWidget parent) { TWidget::Init(parent); }
    // The window-relative cursor inside Pos/Size, edges included.
    bool IsMouseIn() const;
    // The root's style, or nullptr under a root without one.
    PGuiStyle Style() const;
};

struct TCommonLabel : TWidgetCommon {
    void Init(PWidget parent, const TVec2i& pos, const std::string& caption);
    void DoRender() override;
};

struct TCommonButton;
using TOnPressed = std::function<void(TCommonButton*)>;

struct TCommonButton : TWidgetCommon {
    TOnPressed FOnPressed;

    void Init(PWidget parent, const TVec2i& pos, const TVec2i& size, const std::string& caption,
              TOnPressed onPressed);
    void DoRender() override;
    // Presses the button when the click is inside it; always takes the click,
    // so its own children never see one.
    bool DoOnLeftMouseClick(const TVec2i& pos) override;
};

struct TGuiCommon : TGui {
    TGraphFont FFont;
    PGuiStyle FStyle = nullptr;
    bool FStyleInternal = false;
    TGuiStyle FStyleKeeper;

    TGuiCommon() = default;
    TGuiCommon(const TGuiCommon&) = delete;
    TGuiCommon& operator=(const TGuiCommon&) = delete;

    // A root on Eng with its own style read from GUI_STYLE_FILE.
    void Init();
    void Done() override;
};

// The common GUI of the programs' menus.
extern TGuiCommon GuiCommon;
