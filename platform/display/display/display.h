// The display tree: display objects, containers, sprites, shapes, bitmaps and
// the stage.
//
// Objects are owned through std::shared_ptr; a container owns its children and
// a child knows its parent by a plain pointer that the parent clears. Create
// objects with std::make_shared (or display::make<T>(), which also runs an
// `init(...)` step for classes that need a second construction phase).
//
// Coordinates: x to the right, y down; rotation in degrees, clockwise on screen.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "display/events.h"
#include "display/geom.h"

namespace display {

class DisplayObjectContainer;
class Stage;
class BitmapData;

// Two-phase creation: construct, then run init(args...) once the object is
// owned by a shared_ptr (so init may hand out references to itself).
template <class T, class... Args> std::shared_ptr<T> make(Args&&... args) {
    auto p = std::make_shared<T>();
    p->init(std::forward<Args>(args)...);
    return p;
}

// Vector drawing commands of a sprite or shape.
class Graphics {
public:
    void clear();
    void beginFill(uint32_t color, double alpha = 1.0);
    void endFill();
    void drawRect(double x, double y, double width, double height);
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = -1);
    void drawCircle(double x, double y, double radius);

    bool empty() const { return cmds_.empty(); }
    Rectangle bounds() const;
    bool hitTest(double x, double y) const;
    void render(cairo_t* cr, double alpha) const;

private:
    enum class Kind { Fill, EndFill, Rect, RoundRect, Circle };
    struct Cmd {
        Kind kind;
        double v[6];
        uint32_t color;
    };
    std::vector<Cmd> cmds_;
};

class DisplayObject : public EventDispatcher {
public:
    DisplayObject();
    ~DisplayObject() override;

    // Second construction phase for subclasses; the kit's own classes need none.
    void init() {}

    std::string name;

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v) { x_ = v; }
    void setY(double v) { y_ = v; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v) { scaleX_ = v; }
    void setScaleY(double v) { scaleY_ = v; }
    // Degrees; kept in (-180, 180] like the kit always reports it.
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    double alpha() const { return alpha_; }
    void setAlpha(double v) { alpha_ = v; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Size of the object's bounds as measured in its parent's space.
    virtual double width() const;
    virtual double height() const;
    // Scales the object so its measured size becomes the value.
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    DisplayObjectContainer* parent() const { return parent_; }
    Stage* stage() const { return stage_; }
    DisplayObject* root() const;

    // Own transform: parent space <- local space.
    Matrix matrix() const;
    // local space -> stage space.
    Matrix concatenatedMatrix() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;
    // Bounds of the object's content in the space of `targetSpace` (null: stage
    // space). Rotated content is measured exactly, corner by corner.
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;

    // Bubbling dispatch through the parents (the target phase first).
    bool dispatchEvent(Event& event) override;

    // --- for the kit's drawing and hit testing ---
    virtual bool isInteractive() const { return false; }
    virtual bool isContainer() const { return false; }
    // Bounds of the object's own drawing (children excluded) in local space.
    virtual Rectangle selfBounds() const { return {}; }
    // Union of own and children's bounds through `m` (local -> target space).
    virtual void accumulateBounds(const Matrix& m, Rectangle& out) const;
    virtual bool hitSelf(double lx, double ly) const;
    // Draws the object's content with the current cairo matrix = local space.
    virtual void renderContent(cairo_t* cr, double alpha) const = 0;
    // Draws the object with its transform and alpha; skips degenerate transforms.
    void render(cairo_t* cr, double parentAlpha) const;

protected:
    void listenerAdded(const std::string& type) override;
    void listenersGone(const std::string& type) override;
    virtual bool needsGroup() const { return false; }

private:
    friend class DisplayObjectContainer;
    friend class Stage;
    void setStageRecursive(Stage* stage);

    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true;
    DisplayObjectContainer* parent_ = nullptr;
    Stage* stage_ = nullptr;
    bool inFrameList_ = false;
};

class InteractiveObject : public DisplayObject {
public:
    bool mouseEnabled = true;
    bool isInteractive() const override { return mouseEnabled; }
};

class DisplayObjectContainer : public InteractiveObject {
public:
    ~DisplayObjectContainer() override;

    bool mouseChildren = true;

    // Adding a child that has a parent moves it. Returns the child.
    std::shared_ptr<DisplayObject> addChild(std::shared_ptr<DisplayObject> child);
    std::shared_ptr<DisplayObject> addChildAt(std::shared_ptr<DisplayObject> child, int index);
    // Throws std::invalid_argument if `child` is not a child of this container.
    std::shared_ptr<DisplayObject> removeChild(const DisplayObject* child);
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    void removeChildren();
    std::shared_ptr<DisplayObject> getChildAt(int index) const;
    int getChildIndex(const DisplayObject* child) const;
    void setChildIndex(const DisplayObject* child, int index);
    int numChildren() const { return static_cast<int>(children_.size()); }
    bool contains(const DisplayObject* o) const;

    bool isContainer() const override { return true; }
    void accumulateBounds(const Matrix& m, Rectangle& out) const override;
    // Deepest interactive object under a point given in this container's space.
    DisplayObject* findTarget(double lx, double ly);
    void renderContent(cairo_t* cr, double alpha) const override;

    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }

protected:
    bool needsGroup() const override;
    // Own drawing below the children (sprites draw their graphics here).
    virtual void renderOwn(cairo_t*, double) const {}
    virtual bool hitOwn(double, double) const { return false; }

private:
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

class Sprite : public DisplayObjectContainer {
public:
    Graphics graphics;
    // Shows the hand cursor while the pointer is over the sprite.
    bool buttonMode = false;

    Rectangle selfBounds() const override { return graphics.bounds(); }

protected:
    void renderOwn(cairo_t* cr, double alpha) const override { graphics.render(cr, alpha); }
    bool hitOwn(double lx, double ly) const override { return graphics.hitTest(lx, ly); }
};

class Shape : public DisplayObject {
public:
    Graphics graphics;
    Rectangle selfBounds() const override { return graphics.bounds(); }
    bool hitSelf(double lx, double ly) const override { return graphics.hitTest(lx, ly); }
    void renderContent(cairo_t* cr, double alpha) const override { graphics.render(cr, alpha); }
};

class Bitmap : public DisplayObject {
public:
    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<BitmapData> data, bool smoothing = false)
        : bitmapData(std::move(data)), smoothing(smoothing) {}

    std::shared_ptr<BitmapData> bitmapData;
    bool smoothing = false;

    Rectangle selfBounds() const override;
    void renderContent(cairo_t* cr, double alpha) const override;
};

// The root of the display tree; one per window. Its size is the window's in
// pixels (the game scales its own screens).
class Stage : public DisplayObjectContainer {
public:
    Stage(int width, int height);
    ~Stage() override;

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // Changes the size; dispatches "resize" when `notify` and the size changed.
    void setSize(int width, int height, bool notify = true);

    std::string scaleMode = "noScale";
    uint32_t color = 0xFFFFFF;
    double frameRate = 30;
    bool fullScreen = false;

    // Keyboard focus; key events go to it (and bubble) or to the stage.
    void setFocus(const std::shared_ptr<InteractiveObject>& object);
    void setFocusToStage();
    InteractiveObject* focus() const;

    // Input, in stage pixels.
    void mouseMove(double x, double y);
    void mouseDown(double x, double y);
    void mouseUp(double x, double y);
    // Re-checks what lies under the pointer (objects may move under a still
    // pointer). Hover follows pointer moves: the application does not call
    // this by itself, so nothing is marked just because a screen opened
    // under a resting pointer.
    void updatePointer();
    void keyDown(int keyCode, uint32_t charCode = 0);
    void keyUp(int keyCode, uint32_t charCode = 0);
    // True while the pointer is over a sprite in button mode on this stage.
    bool pointerOverButton() const;

    // Sends "enterFrame" to every object on this stage that listens for it, in
    // the order their first frame listener was added.
    void broadcastEnterFrame();
    // Clears to the stage colour and draws the tree into a cairo context.
    void renderTo(cairo_t* cr) const;

    void accumulateBounds(const Matrix& m, Rectangle& out) const override;

private:
    void setHover(DisplayObject* target);
    int width_, height_;
    std::weak_ptr<EventDispatcher> focus_;
    bool focusOnStage_ = true;
    std::weak_ptr<EventDispatcher> hover_;
    std::weak_ptr<EventDispatcher> pressed_;
    double mouseX_ = -1, mouseY_ = -1;
    bool pointerKnown_ = false;
    bool buttonDown_ = false;
};

// The running program's stage and the root container on it ("current").
class Lib {
public:
    static Stage* stage();
    static std::shared_ptr<Sprite> current();
    // Set by the application layer (or a test) when a stage is made; null resets.
    static void attach(const std::shared_ptr<Stage>& stage);
    static std::shared_ptr<Stage> stagePtr();
};

// Helper for casting shared display objects.
template <class T> std::shared_ptr<T> as(const std::shared_ptr<DisplayObject>& o) {
    return std::dynamic_pointer_cast<T>(o);
}

} // namespace display
