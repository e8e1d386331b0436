// The game's small retained GUI: a tree of elements under one root, a font
// collection, labels, pictures, panels with cut corners and buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../Ravenquill.h"

namespace amber {

class TGUIManager;

// Base of every element. Built in two steps (NewElement): the C++ object
// first, then Create, whose Reset and OnCreate reach the overrides; torn
// down by Destroy, whose OnDestroy does too.
class TGUIElement {
public:
    virtual ~TGUIElement() = default;
    TGUIElement() = default;
    // Copying is deleted because elements reach each other through raw Parent and Children
    // pointers.
    TGUIElement(const TGUIElement&) = delete;
    TGUIElement& operator=(const TGUIElement&) = delete;

    void Create(TGUIManager* manager, std::string_view name, TGUIElement* parent);
    // Destroys the element with its children and unlinks it.
    void Destroy();

    virtual void SetLeft(int32_t x);
    virtual void SetTop(int32_t y);
    virtual void SetWidth(int32_t w) { Width = w; }
    virtual void SetHeight(int32_t h) { Height = h; }
    virtual void SetVisible(bool value) { Visible = value; }
    virtual void SetEnabled(bool value) { Enabled = value; }
    virtual void OnCreate() {}
    virtual void Update() {}
    virtual void Render() {}
    virtual void OnDestroy() {}
    virtual void MouseDown(uint8_t) {}
    virtual void MouseMove(TPointI) {}
    virtual void MouseUp(uint8_t) {}
    virtual void Reset();

    // Both changes go through the virtual setters, so overrides see each of them.
    void Show() {
        SetVisible(true);
        SetEnabled(true);
    }
    void Hide() {
        SetVisible(false);
        SetEnabled(false);
    }
    bool HitTest() const;
    bool DispatchMouseDown(uint8_t button);
    bool DispatchMouseMove(TPointI point);
    bool DispatchMouseUp(uint8_t button);
    void RenderTree();
    void UpdateTree();

    std::string Name;
    int32_t NameHash = 0;
    TGUIManager* Manager = nullptr;
    TGUIElement* Parent = nullptr;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t RelLeft = 0, RelTop = 0;
    bool Visible = true, Enabled = true;
    std::vector<TGUIElement*> Children;

private:
    template <class Handler> bool Dispatch(Handler&& handle);
    TGUIElement* Holder() const;
};

// The element is created with new, so T must be default-constructible, and Create has already run
// when the pointer is returned.
template <class T> T* NewElement(TGUIManager* manager, std::string_view name, TGUIElement* parent) {
    T* element = new T;
    element->Create(manager, name, parent);
    return element;
}

class TGUIControl : public TGUIElement {
public:
    void Reset() override;
    void Render() override;

    rqFont* Font = nullptr;
    std::string Text;
    // Four components each, all 1 by default.
    float BackColor[4] = {1, 1, 1, 1};
    float TextColor[4] = {1, 1, 1, 1};
};

class TGUIImage : public TGUIControl {
public:
    // Runs on each Create, so an element always starts without a picture.
    void OnCreate() override { Picture = nullptr; }
    void OnDestroy() override;
    void SetPicture(const char* file);
    void Render() override;

    rqTexture* Picture = nullptr;
};

// Bit flags that can be combined; Corners = 15 below selects all four (1 | 2 | 4 | 8).
enum : uint8_t {
    CornerTopLeft = 1,
    CornerTopRight = 2,
    CornerBottomLeft = 4,
    CornerBottomRight = 8
};

class TGUIFrame : public TGUIControl {
public:
    void Reset() override;
    void Render() override;

    uint8_t Corners = 15;
    int32_t CornerSize = 3;
    bool Border = true;
    float BorderColor[4] = {1, 1, 1, 1};
    float LineWidth = 0;
};

class TGUIButton;
using TGUICallback = std::function<void(TGUIButton&)>;

enum : uint8_t { ButtonNormal = 0, ButtonHover = 1, ButtonPressed = 2 };

class TGUIButton : public TGUIFrame {
public:
    void Reset() override;
    void MouseDown(uint8_t button) override;
    void MouseMove(TPointI point) override;
    void MouseUp(uint8_t button) override;
    void Update() override;
    void Render() override;
    virtual void Click();
    virtual void OnStateChanged(uint8_t) {}

    void SetToggled(bool value);
    void SetButtonState(uint8_t state);

    // Receives the clicked button by reference.
    TGUICallback OnClick;
    uint8_t ButtonState = ButtonNormal;
    bool DrawFrame = true;
    bool Toggled = false;
    bool ToggleMode = false;
};

class TGUIFont : public TObject {
public:
    std::string Name;
    int32_t NameHash = 0;
    rqFont Font;
};

class TGUIFontCollection {
public:
    ~TGUIFontCollection();
    // The return type is a reference to a collection, which lets calls be chained.
    TGUIFontCollection& AddFont(const char* name, const char* fontFile, const char* pictureFile,
                                int8_t spacing, int8_t spaceExtra);
    rqFont* GetFontByName(std::string_view name) const;
    rqFont* GetDefaultFont() const { return DefaultFont; }

    rqArray Fonts;
    rqFont* DefaultFont = nullptr;
};

class TGUIManager {
public:
    TGUIManager();
    ~TGUIManager();
    // Copying is deleted because every element keeps a raw pointer to its manager.
    TGUIManager(const TGUIManager&) = delete;
    TGUIManager& operator=(const TGUIManager&) = delete;

    void Frame();
    void HandleInput();

    TGUIElement* Root = nullptr;
    bool Enabled = true;
    TPointI MousePos;
    int32_t MoveCount = 0;
    TGUIFontCollection Fonts;
    bool ButtonReleased = true;
};

} // namespace amber
