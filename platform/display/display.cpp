/*
 * Implements a retained display tree drawn with cairo. Each display object holds a position,
 * scale, rotation in degrees, alpha and visibility, and containers own their children through
 * shared pointers beneath a Stage root. Rendering walks down from the stage, composing each
 * object's matrix onto the cairo context. Hit testing walks the same tree from the topmost child
 * down using inverse matrices. Events go to their target and then bubble to ancestors that were
 * captured before any listener ran. The stage turns raw pointer and key input into over/out, move,
 * down, up, click and key events, and broadcasts enter-frame to registered objects on it. Lib
 * keeps the attached stage and a root sprite added to it.
 */
#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "display/bitmapdata.h"

namespace display {

namespace {

// Objects with a frame listener, in the order their first one was added.
// The kit's own statics are never destroyed: whatever runs at exit (a window
// torn down by a static owner) may still dispatch through them.
std::vector<DisplayObject*>& frameList() {
    static auto* list = new std::vector<DisplayObject*>;
    return *list;
}

// color is 0xRRGGBB, and its top byte is ignored; alpha is passed separately as 0..1.
void setSource(cairo_t* cr, uint32_t color, double alpha) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, alpha);
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    // Radii are clamped to half of each side so corners never overlap; for example w=40 with rx=30
    // gives rx=20.
    rx = std::min(std::abs(rx), std::abs(w) / 2);
    ry = std::min(std::abs(ry), std::abs(h) / 2);
    // A zero radius on either axis falls back to a plain rectangle.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    const double k = 0.5522847498; // cubic approximation of a quarter ellipse
    double r = x + w, b = y + h;
    // Starts a fresh sub-path so the outline does not join a point left by an earlier shape.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + rx, y);
    cairo_line_to(cr, r - rx, y);
    cairo_curve_to(cr, r - rx + rx * k, y, r, y + ry - ry * k, r, y + ry);
    cairo_line_to(cr, r, b - ry);
    cairo_curve_to(cr, r, b - ry + ry * k, r - rx + rx * k, b, r - rx, b);
    cairo_line_to(cr, x + rx, b);
    cairo_curve_to(cr, x + rx - rx * k, b, x, b - ry + ry * k, x, b - ry);
    cairo_line_to(cr, x, y + ry);
    cairo_curve_to(cr, x, y + ry - ry * k, x + rx - rx * k, y, x + rx, y);
    cairo_close_path(cr);
}

// Flips a negative width or height into a positive extent. For example (10, 0, -4, 2) becomes (6,
// 0, 4, 2), so shapes drawn backwards still bound and hit-test correctly.
Rectangle normalized(double x, double y, double w, double h) {
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return {x, y, w, h};
}

// Lookups go through the weak pointer, while the strong copy keeps the attached stage alive until
// the next attach.
std::weak_ptr<Stage> g_stage;
std::shared_ptr<Stage> g_stageStrong;
std::shared_ptr<Sprite> g_current;

} // namespace

// ---------------------------------------------------------------------------
// Graphics

void Graphics::clear() {
    // Commands are only recorded; render and hitTest replay them in order.
    cmds_.clear();
}

void Graphics::beginFill(uint32_t color, double alpha) {
    // The fill alpha rides in v[0] and the colour in its own field.
    cmds_.push_back({Kind::Fill, {alpha, 0, 0, 0, 0, 0}, color});
}

void Graphics::endFill() {
    cmds_.push_back({Kind::EndFill, {}, 0});
}

void Graphics::drawRect(double x, double y, double w, double h) {
    cmds_.push_back({Kind::Rect, {x, y, w, h, 0, 0}, 0});
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    // A negative ellipse height means the width is used for both, giving circular corners.
    if (eh < 0)
        eh = ew;
    cmds_.push_back({Kind::RoundRect, {x, y, w, h, ew, eh}, 0});
}

void Graphics::drawCircle(double x, double y, double r) {
    cmds_.push_back({Kind::Circle, {x, y, r, 0, 0, 0}, 0});
}

Rectangle Graphics::bounds() const {
    // Every recorded shape is counted whether or not a fill was open. A circle adds its enclosing
    // square.
    Rectangle r;
    for (const auto& c : cmds_) {
        if (c.kind == Kind::Rect || c.kind == Kind::RoundRect)
            r = r.united(normalized(c.v[0], c.v[1], c.v[2], c.v[3]));
        else if (c.kind == Kind::Circle)
            r = r.united({c.v[0] - c.v[2], c.v[1] - c.v[2], 2 * c.v[2], 2 * c.v[2]});
    }
    return r;
}

bool Graphics::hitTest(double x, double y) const {
    // Only shapes recorded while a fill is open can be hit. A round rectangle is tested as its
    // full rectangle, so its corners count as hits.
    bool filling = false;
    for (const auto& c : cmds_) {
        switch (c.kind) {
        case Kind::Fill:
            filling = true;
            break;
        case Kind::EndFill:
            filling = false;
            break;
        case Kind::Rect:
        case Kind::RoundRect:
            if (filling && normalized(c.v[0], c.v[1], c.v[2], c.v[3]).contains(x, y))
                return true;
            break;
        case Kind::Circle: {
            double dx = x - c.v[0], dy = y - c.v[1];
            // Comparing squared distance avoids a square root; a point exactly on the edge counts
            // as inside.
            if (filling && dx * dx + dy * dy <= c.v[2] * c.v[2])
                return true;
            break;
        }
        }
    }
    return false;
}

// Each shape is filled as soon as it is traced. A shape outside a fill is discarded so it cannot
// leak into the next filled path. Fill and EndFill use continue to skip the fill step.
void Graphics::render(cairo_t* cr, double alpha) const {
    bool filling = false;
    uint32_t color = 0;
    double fillAlpha = 1;
    for (const auto& c : cmds_) {
        switch (c.kind) {
        case Kind::Fill:
            filling = true;
            color = c.color;
            fillAlpha = c.v[0];
            continue;
        case Kind::EndFill:
            filling = false;
            continue;
        case Kind::Rect:
            cairo_rectangle(cr, c.v[0], c.v[1], c.v[2], c.v[3]);
            break;
        case Kind::RoundRect:
            // The recorded ellipse width and height are diameters, so they are halved to get
            // corner radii.
            roundRectPath(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4] / 2, c.v[5] / 2);
            break;
        case Kind::Circle:
            cairo_new_sub_path(cr);
            // The absolute radius is used, so a negative radius draws the same circle.
            cairo_arc(cr, c.v[0], c.v[1], std::abs(c.v[2]), 0, 2 * M_PI);
            break;
        }
        if (filling) {
            // The fill alpha is multiplied by the inherited alpha; a fill of 0.5 drawn at alpha
            // 0.4 comes out at 0.2.
            setSource(cr, color, fillAlpha * alpha);
            cairo_fill(cr);
        } else {
            cairo_new_path(cr);
        }
    }
}

// ---------------------------------------------------------------------------
// DisplayObject

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
    // Leaving the frame list here keeps the enter-frame broadcast from ever reaching a destroyed
    // object.
    if (inFrameList_)
        std::erase(frameList(), this);
}

void DisplayObject::setRotation(double degrees) {
    if (!std::isfinite(degrees))
        return;
    // fmod keeps the sign, and the steps wrap the result into (-180, 180]. For example 270 becomes
    // -90, -180 becomes 180 and 540 becomes 180. Non-finite input leaves the rotation unchanged.
    double r = std::fmod(degrees, 360.0);
    if (r > 180)
        r -= 360;
    else if (r <= -180)
        r += 360;
    rotation_ = r;
}

Matrix DisplayObject::matrix() const {
    double rad = rotation_ * M_PI / 180.0;
    double cs = 1, sn = 0;
    // Skipping the trigonometry keeps an unrotated matrix exact, with no rounding left in the 1
    // and 0 terms.
    if (rotation_ != 0) {
        cs = std::cos(rad);
        sn = std::sin(rad);
    }
    // Scales first, then rotates, then translates. The a/b and c/d pairs are the images of the x
    // and y unit vectors.
    return {cs * scaleX_, sn * scaleX_, -sn * scaleY_, cs * scaleY_, x_, y_};
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = matrix();
    // Each parent's matrix is applied on the left, so the result maps local coordinates up to the
    // top of the tree. A parent at x=10 and a child at x=5 give tx=15.
    for (const DisplayObject* p = parent_; p; p = p->parent_)
        m = p->matrix() * m;
    return m;
}

Point DisplayObject::localToGlobal(Point p) const {
    return concatenatedMatrix().apply(p.x, p.y);
}

Point DisplayObject::globalToLocal(Point p) const {
    return concatenatedMatrix().inverted().apply(p.x, p.y);
}

DisplayObject* DisplayObject::root() const {
    const DisplayObject* o = this;
    // Returns the topmost ancestor below the stage, or the object itself when it has no parent.
    while (o->parent_ && o->parent_ != static_cast<const DisplayObject*>(stage_))
        o = o->parent_;
    return const_cast<DisplayObject*>(o);
}

void DisplayObject::accumulateBounds(const Matrix& m, Rectangle& out) const {
    out = out.united(m.transformRect(selfBounds()));
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    Matrix m;
    // In its own space the identity is used. A null target means global space; otherwise the chain
    // maps to global and then into the target's local space.
    if (targetSpace != this) {
        Matrix toGlobal = concatenatedMatrix();
        m = targetSpace ? targetSpace->concatenatedMatrix().inverted() * toGlobal : toGlobal;
    }
    Rectangle r;
    accumulateBounds(m, r);
    // Empty content reports a zero-size rectangle at the object's origin in the target space.
    if (r.isEmpty()) {
        Point o = m.apply(0, 0);
        return {o.x, o.y, 0, 0};
    }
    return r;
}

// Width and height are measured in the parent's space through the object's own matrix, so a
// rotated object reports its axis-aligned extent.
double DisplayObject::width() const {
    Rectangle r;
    accumulateBounds(matrix(), r);
    return r.width;
}

double DisplayObject::height() const {
    Rectangle r;
    accumulateBounds(matrix(), r);
    return r.height;
}

void DisplayObject::setWidth(double w) {
    Rectangle r;
    // Scale is derived from the untransformed content size; content 50 wide with setWidth(100)
    // gives scaleX 2. Empty content leaves the scale unchanged.
    accumulateBounds(Matrix{}, r);
    if (r.width > 0)
        scaleX_ = w / r.width;
}

void DisplayObject::setHeight(double h) {
    Rectangle r;
    accumulateBounds(Matrix{}, r);
    if (r.height > 0)
        scaleY_ = h / r.height;
}

bool DisplayObject::hitSelf(double lx, double ly) const {
    return selfBounds().contains(lx, ly);
}

bool DisplayObject::hitTestPoint(double sx, double sy, bool shapeFlag) const {
    // Without shapeFlag the global bounding box decides. With it, the point is taken into local
    // space and tested against content, and for a container a child hit or its own hit counts.
    if (!shapeFlag)
        return getBounds(nullptr).contains(sx, sy);
    Matrix inv = concatenatedMatrix().inverted();
    Point l = inv.apply(sx, sy);
    if (isContainer()) {
        return const_cast<DisplayObjectContainer*>(static_cast<const DisplayObjectContainer*>(this))
                       ->findTarget(l.x, l.y) != nullptr ||
               hitSelf(l.x, l.y);
    }
    return hitSelf(l.x, l.y);
}

bool DisplayObject::dispatchEvent(Event& event) {
    // If the object is shared-owned, this holds it alive so a listener that drops the last owner
    // does not destroy it mid-dispatch.
    auto keep = weak_from_this().lock();
    event.target = this;
    // A non-bubbling event, or one sent to an object with no parent, reaches only the target.
    if (!event.bubbles || !parent_) {
        invokeListeners(event);
        return !event.isDefaultPrevented();
    }
    // The propagation path is fixed before any listener runs. Its storage is
    // kept for the next event (pointer moves come many to a frame); an event
    // dispatched by a listener finds the spare taken and uses its own.
    static auto& spare = *new std::vector<std::shared_ptr<EventDispatcher>>;
    std::vector<std::shared_ptr<EventDispatcher>> path = std::move(spare);
    path.clear();
    // Ancestors are held as shared pointers, so a listener that detaches or releases one cannot
    // end the walk early. Ancestors without shared ownership are skipped.
    for (DisplayObject* p = parent_; p; p = p->parent_) {
        auto s = p->weak_from_this().lock();
        if (s)
            path.push_back(std::move(s));
    }
    invokeListeners(event);
    for (auto& p : path) {
        // The stop flag is checked only before each ancestor, so it never cuts short the target
        // itself.
        if (event.propagationStopped)
            break;
        static_cast<DisplayObject*>(p.get())->invokeListeners(event);
    }
    path.clear();
    spare = std::move(path);
    return !event.isDefaultPrevented();
}

void DisplayObject::render(cairo_t* cr, double parentAlpha) const {
    // An invisible object, or one whose combined alpha is zero or NaN, draws nothing, including
    // its children.
    if (!visible_)
        return;
    double a = parentAlpha * alpha_;
    if (!(a > 0))
        return;
    Matrix m = matrix();
    if (!m.invertible())
        return; // a zero scale draws nothing (and would break cairo)
    cairo_save(cr);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr, &cm);
    // Translucent content with several layers is drawn into a group and faded as a whole.
    // Otherwise two overlapping half-transparent children would show double coverage where they
    // overlap. Single-layer content takes the alpha directly.
    if (a < 1 && needsGroup()) {
        cairo_push_group(cr);
        renderContent(cr, 1);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, a);
    } else {
        // The min caps alpha values above 1.
        renderContent(cr, std::min(a, 1.0));
    }
    cairo_restore(cr);
}

void DisplayObject::listenerAdded(const std::string& type) {
    // Only the first ENTER_FRAME listener registers the object; the flag keeps it from being
    // listed twice.
    if (!inFrameList_ && type == Event::ENTER_FRAME) {
        frameList().push_back(this);
        inFrameList_ = true;
    }
}

void DisplayObject::listenersGone(const std::string& type) {
    if (inFrameList_ && type == Event::ENTER_FRAME) {
        std::erase(frameList(), this);
        inFrameList_ = false;
    }
}

// Sets the stage pointer on the whole subtree, or clears it with null.
void DisplayObject::setStageRecursive(Stage* stage) {
    stage_ = stage;
    if (isContainer())
        for (auto& c : static_cast<DisplayObjectContainer*>(this)->children())
            c->setStageRecursive(stage);
}

// ---------------------------------------------------------------------------
// DisplayObjectContainer

namespace {
// Takes a pre-order snapshot of the subtree, parents before children. The shared pointers let
// listeners reshape the tree without disturbing the loop.
void collect(const std::shared_ptr<DisplayObject>& o,
             std::vector<std::shared_ptr<DisplayObject>>& out) {
    out.push_back(o);
    if (o->isContainer())
        for (auto& c : static_cast<DisplayObjectContainer*>(o.get())->children())
            collect(c, out);
}

void dispatchStageEvent(const std::shared_ptr<DisplayObject>& o, const char* type) {
    std::vector<std::shared_ptr<DisplayObject>> all;
    collect(o, all);
    for (auto& d : all) {
        // Each object gets its own event, so the type reaches every object in the snapshot
        // directly.
        Event ev(type);
        d->dispatchEvent(ev);
    }
}
} // namespace

// Children may outlive this container through other owners, so they are detached to leave no
// dangling parent or stage pointer.
DisplayObjectContainer::~DisplayObjectContainer() {
    for (auto& c : children_) {
        c->parent_ = nullptr;
        c->setStageRecursive(nullptr);
    }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(std::shared_ptr<DisplayObject> c) {
    // Re-adding an existing child moves it to the end. With 3 children, re-adding one gives index
    // 2, the last slot once it is taken out.
    int index = numChildren() - (c && c->parent_ == this ? 1 : 0);
    return addChildAt(std::move(c), index);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> c,
                                                                  int index) {
    if (!c)
        throw std::invalid_argument("Parameter child must be non-null.");
    // Walks this container and its ancestors so a cycle is rejected before anything changes.
    for (const DisplayObject* p = this; p; p = p->parent_)
        if (p == c.get())
            throw std::invalid_argument("An object cannot be added to itself.");
    // A child that is already here is only reordered, and no events fire.
    if (c->parent_ == this) {
        setChildIndex(c.get(), index);
        return c;
    }
    // Removing from the old parent first fires that parent's removed events.
    if (c->parent_)
        c->parent_->removeChild(c.get());
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, c);
    c->parent_ = this;
    Event added(Event::ADDED, true);
    c->dispatchEvent(added);
    // ADDED listeners may have moved the child elsewhere, so the parent is checked again. The
    // stage is set on the whole subtree before ADDED_TO_STAGE, so listeners see stage().
    if (stage() && c->parent_ == this) {
        c->setStageRecursive(stage());
        dispatchStageEvent(c, Event::ADDED_TO_STAGE);
    }
    return c;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(const DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0)
        throw std::invalid_argument("The supplied DisplayObject must be a child of the caller.");
    return removeChildAt(i);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("child index out of range");
    std::shared_ptr<DisplayObject> c = children_[index];
    Event removed(Event::REMOVED, true);
    // Events fire while the child is still attached, so listeners can still read its parent and
    // stage.
    c->dispatchEvent(removed);
    if (c->stage_)
        dispatchStageEvent(c, Event::REMOVED_FROM_STAGE);
    // Listeners may have moved the child already.
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it != children_.end()) {
        children_.erase(it);
        c->parent_ = nullptr;
        c->setStageRecursive(nullptr);
    }
    return c;
}

void DisplayObjectContainer::removeChildren() {
    // Removing from the end means each removal fires its own events without shifting the indices
    // still to come.
    while (!children_.empty())
        removeChildAt(numChildren() - 1);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("child index out of range");
    return children_[index];
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(const DisplayObject* child, int index) {
    int i = getChildIndex(child);
    if (i < 0)
        throw std::invalid_argument("The supplied DisplayObject must be a child of the caller.");
    auto c = children_[i];
    children_.erase(children_.begin() + i);
    // The clamp runs after the erase, so the index refers to the list without the child.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, c);
}

bool DisplayObjectContainer::contains(const DisplayObject* o) const {
    // An object counts as containing itself.
    for (const DisplayObject* p = o; p; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

void DisplayObjectContainer::accumulateBounds(const Matrix& m, Rectangle& out) const {
    // Covers the container's own content plus each child mapped through m times the child's
    // matrix. Invisible children are still counted.
    out = out.united(m.transformRect(selfBounds()));
    for (const auto& c : children_)
        c->accumulateBounds(m * c->matrix(), out);
}

DisplayObject* DisplayObjectContainer::findTarget(double lx, double ly) {
    // Children are searched from last to first, so the one drawn on top wins.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject* c = it->get();
        if (!c->visible_)
            continue;
        Matrix m = c->matrix();
        if (!m.invertible())
            continue;
        Point p = m.inverted().apply(lx, ly);
        if (c->isContainer()) {
            auto* cc = static_cast<DisplayObjectContainer*>(c);
            DisplayObject* t = cc->findTarget(p.x, p.y);
            if (t) {
                // When this container blocks its children, any hit inside it reports the container
                // itself.
                if (!mouseChildren)
                    return this;
                // A child container that blocks its children, or a hit on something not
                // interactive, is taken by that container if it is interactive and by this one
                // otherwise.
                if (!cc->mouseChildren || !t->isInteractive())
                    return cc->isInteractive() ? cc : this;
                return t;
            }
        } else if (c->hitSelf(p.x, p.y)) {
            // Bitmaps and shapes are not interactive: the container takes the event.
            return (c->isInteractive() && mouseChildren) ? c : this;
        }
    }
    // The container's own content is tested last because it is drawn beneath its children.
    if (hitOwn(lx, ly))
        return this;
    return nullptr;
}

bool DisplayObjectContainer::needsGroup() const {
    // Content counts as several layers when there is more than one child, or at least one child
    // plus a sprite's own graphics.
    size_t layers = children_.size();
    const auto* s = dynamic_cast<const Sprite*>(this);
    if (s && !s->graphics.empty())
        ++layers;
    if (layers > 1)
        return true;
    return false;
}

void DisplayObjectContainer::renderContent(cairo_t* cr, double alpha) const {
    // The container's own drawing goes first, so it lies beneath its children.
    renderOwn(cr, alpha);
    for (const auto& c : children_)
        c->render(cr, alpha);
}

// ---------------------------------------------------------------------------
// Bitmap

Rectangle Bitmap::selfBounds() const {
    if (!bitmapData)
        return {};
    return {0, 0, static_cast<double>(bitmapData->width()),
            static_cast<double>(bitmapData->height())};
}

void Bitmap::renderContent(cairo_t* cr, double alpha) const {
    if (!bitmapData || !bitmapData->surface())
        return;
    cairo_set_source_surface(cr, bitmapData->surface(), 0, 0);
    // NEAREST keeps pixel edges hard when the bitmap is scaled.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
    // cairo_fill has no alpha parameter, so a translucent bitmap is clipped to its rectangle and
    // painted with alpha instead.
    if (alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
}

// ---------------------------------------------------------------------------
// Stage

Stage::Stage(int width, int height) : width_(width), height_(height) {
    // The stage is its own stage, so stage() on it returns itself.
    stage_ = this;
}

Stage::~Stage() = default;

void Stage::accumulateBounds(const Matrix& m, Rectangle& out) const {
    DisplayObjectContainer::accumulateBounds(m, out);
}

void Stage::setSize(int width, int height, bool notify) {
    // RESIZE fires only when notify is set and the size actually changed.
    bool changed = width != width_ || height != height_;
    width_ = width;
    height_ = height;
    if (notify && changed) {
        Event ev(Event::RESIZE);
        dispatchEvent(ev);
    }
}

void Stage::setFocus(const std::shared_ptr<InteractiveObject>& object) {
    // A null object or the stage itself puts focus on the stage. Other objects are held weakly, so
    // focus does not keep them alive.
    if (!object || object.get() == static_cast<InteractiveObject*>(this)) {
        setFocusToStage();
        return;
    }
    focus_ = object;
    focusOnStage_ = false;
}

void Stage::setFocusToStage() {
    focus_.reset();
    focusOnStage_ = true;
}

InteractiveObject* Stage::focus() const {
    if (focusOnStage_)
        return const_cast<Stage*>(this);
    auto f = focus_.lock();
    return f ? static_cast<InteractiveObject*>(static_cast<DisplayObject*>(f.get())) : nullptr;
}

void Stage::setHover(DisplayObject* target) {
    auto old = hover_.lock();
    // Hovering the same target again fires nothing.
    if (old.get() == target)
        return;
    // Hover is updated before events fire, so listeners see the new state. The out event goes to
    // the old target before the over event goes to the new one, each with local coordinates in its
    // own space.
    hover_ = target ? target->weak_from_this() : std::weak_ptr<EventDispatcher>{};
    if (old) {
        auto* o = static_cast<DisplayObject*>(old.get());
        MouseEvent out(MouseEvent::MOUSE_OUT, mouseX_, mouseY_, buttonDown_);
        Point l = o->globalToLocal({mouseX_, mouseY_});
        out.localX = l.x;
        out.localY = l.y;
        o->dispatchEvent(out);
    }
    if (auto now = hover_.lock()) {
        auto* n = static_cast<DisplayObject*>(now.get());
        MouseEvent over(MouseEvent::MOUSE_OVER, mouseX_, mouseY_, buttonDown_);
        Point l = n->globalToLocal({mouseX_, mouseY_});
        over.localX = l.x;
        over.localY = l.y;
        n->dispatchEvent(over);
    }
}

void Stage::updatePointer() {
    // Before the first pointer position there is nothing to hover.
    if (!pointerKnown_)
        return;
    DisplayObject* t = findTarget(mouseX_, mouseY_);
    // With no target the stage takes the hover, so pointer events always have a receiver.
    setHover(t ? t : this);
}

void Stage::mouseMove(double x, double y) {
    mouseX_ = x;
    mouseY_ = y;
    pointerKnown_ = true;
    updatePointer();
    if (auto h = hover_.lock()) {
        MouseEvent ev(MouseEvent::MOUSE_MOVE, x, y, buttonDown_);
        static_cast<DisplayObject*>(h.get())->dispatchEvent(ev);
    }
}

void Stage::mouseDown(double x, double y) {
    // Moving first makes the hover match the press point; pressed_ then remembers which object
    // took the press.
    mouseMove(x, y);
    buttonDown_ = true;
    pressed_ = hover_;
    if (auto h = hover_.lock()) {
        MouseEvent ev(MouseEvent::MOUSE_DOWN, x, y, true);
        static_cast<DisplayObject*>(h.get())->dispatchEvent(ev);
    }
}

void Stage::mouseUp(double x, double y) {
    mouseMove(x, y);
    buttonDown_ = false;
    auto h = hover_.lock();
    auto p = pressed_.lock();
    pressed_.reset();
    if (!h)
        return;
    MouseEvent up(MouseEvent::MOUSE_UP, x, y, false);
    static_cast<DisplayObject*>(h.get())->dispatchEvent(up);
    // A click needs the press and the release on the same object; a release with no hover has
    // already returned above.
    if (p == h) {
        MouseEvent click(MouseEvent::CLICK, x, y, false);
        static_cast<DisplayObject*>(h.get())->dispatchEvent(click);
    }
}

void Stage::keyDown(int keyCode, uint32_t charCode) {
    KeyboardEvent ev(KeyboardEvent::KEY_DOWN, keyCode, charCode);
    InteractiveObject* f = focus();
    // Key events go to the focused object only while it is still on this stage; otherwise the
    // stage receives them.
    if (!f || f->stage() != this)
        f = this;
    f->dispatchEvent(ev);
}

void Stage::keyUp(int keyCode, uint32_t charCode) {
    KeyboardEvent ev(KeyboardEvent::KEY_UP, keyCode, charCode);
    InteractiveObject* f = focus();
    if (!f || f->stage() != this)
        f = this;
    f->dispatchEvent(ev);
}

bool Stage::pointerOverButton() const {
    auto h = hover_.lock();
    auto* hovered = static_cast<DisplayObject*>(h.get());
    // What the pointer last went over may have left the stage since.
    if (!hovered || hovered->stage() != this)
        return false;
    // The pointer counts as over a button when the hovered object or any ancestor is a sprite in
    // button mode.
    for (auto* o = hovered; o; o = o->parent()) {
        auto* s = dynamic_cast<Sprite*>(o);
        if (s && s->buttonMode)
            return true;
    }
    return false;
}

void Stage::broadcastEnterFrame() {
    auto& list = frameList();
    // The batch's storage is kept from frame to frame; a broadcast started by a
    // listener finds the spare taken and uses a buffer of its own.
    static auto& spare = *new std::vector<std::shared_ptr<EventDispatcher>>;
    std::vector<std::shared_ptr<EventDispatcher>> batch = std::move(spare);
    batch.clear();
    batch.reserve(list.size());
    // Only objects on this stage are snapshotted, and they are held strongly so listeners cannot
    // destroy them mid-broadcast.
    for (DisplayObject* o : list)
        if (o->stage_ == this)
            if (auto s = o->weak_from_this().lock())
                batch.push_back(std::move(s));
    for (auto& s : batch) {
        auto* o = static_cast<DisplayObject*>(s.get());
        if (o->stage_ != this)
            continue; // left the stage earlier in this frame
        Event ev(Event::ENTER_FRAME);
        o->dispatchEvent(ev);
    }
    batch.clear();
    spare = std::move(batch);
}

void Stage::renderTo(cairo_t* cr) const {
    cairo_save(cr);
    // The background is painted opaque with SOURCE, replacing whatever the target held. Children
    // are then drawn at alpha 1, and the stage's own transform is not applied.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setSource(cr, color, 1);
    cairo_paint(cr);
    cairo_restore(cr);
    for (const auto& c : children())
        c->render(cr, 1);
}

// ---------------------------------------------------------------------------
// Lib

Stage* Lib::stage() {
    // Returns null when no stage is attached.
    return g_stage.lock().get();
}

std::shared_ptr<Stage> Lib::stagePtr() {
    return g_stage.lock();
}

std::shared_ptr<Sprite> Lib::current() {
    return g_current;
}

void Lib::attach(const std::shared_ptr<Stage>& stage) {
    // The old root sprite is detached from its parent. A fresh one is added on top of the new
    // stage, and a null stage leaves no current sprite.
    if (g_current && g_current->parent())
        g_current->parent()->removeChild(g_current.get());
    g_current.reset();
    g_stage = stage;
    g_stageStrong = stage;
    if (stage) {
        g_current = std::make_shared<Sprite>();
        stage->addChild(g_current);
    }
}

} // namespace display
