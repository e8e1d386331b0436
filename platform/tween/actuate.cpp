/*
 * Runs easing curves, property tweens and timers from one process-wide engine holding a list of
 * tweens and an optional clock. Starting a tween reads each property's start value, and with
 * overwrite it removes the same properties from live tweens on the same target. update()
 * interpolates every due tween, fires completion handlers and drops ended tweens at the end of the
 * pass. Setters and handlers run through guarded, so an exception reaches
 * display::reportUncaughtError and the loop continues.
 */
#include "tween/actuate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "display/display.h"

namespace tween {

double Sine::easeIn(double k) {
    return 1 - std::cos(k * (M_PI / 2));
}
double Sine::easeOut(double k) {
    return std::sin(k * (M_PI / 2));
}
double Sine::easeInOut(double k) {
    return -(std::cos(M_PI * k) - 1) / 2;
}
double Quad::easeInOut(double k) {
    k *= 2;
    // The first half is a quadratic ease-in scaled to 0..0.5. At 0.25, k becomes 0.5 and the
    // result is 0.125; at 0.75 the second branch gives 0.875.
    if (k < 1)
        return 0.5 * k * k;
    k -= 1;
    return -0.5 * (k * (k - 2) - 1);
}
double Expo::easeIn(double k) {
    // Returns exactly 0 at the start, where the formula alone would give 2^-10, about 0.001.
    return k == 0 ? 0 : std::pow(2, 10 * (k - 1));
}
double Expo::easeOut(double k) {
    // Returns exactly 1 at the end, where the formula alone would stop at 1 - 2^-10.
    return k == 1 ? 1 : 1 - std::pow(2, -10 * k);
}
double Expo::easeInOut(double k) {
    if (k == 0 || k == 1)
        return k;
    k *= 2;
    if (k < 1)
        return 0.5 * std::pow(2, 10 * (k - 1));
    // At 0.5, k is 1 and the result is 0.5 * (2 - 1) = 0.5, which joins the two halves.
    return 0.5 * (2 - std::pow(2, -10 * (k - 1)));
}

namespace {

struct Engine {
    std::vector<std::shared_ptr<Tween>> tweens;
    std::function<double()> clock;
};

Engine& engine() {
    static Engine e;
    return e;
}

double steadySeconds() {
    using namespace std::chrono;
    static const auto t0 = steady_clock::now();
    return duration<double>(steady_clock::now() - t0).count();
}

Property displayProperty(const std::shared_ptr<display::DisplayObject>& o, const std::string& name,
                         double target) {
    // The accessors capture a weak pointer, so a tween does not keep its display object alive.
    // Once the object is gone, reads give 0 and writes do nothing.
    std::weak_ptr<display::DisplayObject> w = o;
    auto with = [w](auto fn) {
        return [w, fn](double v) {
            if (auto p = w.lock())
                fn(*p, v);
        };
    };
    auto read = [w](auto fn) {
        return [w, fn]() -> double {
            auto p = w.lock();
            return p ? fn(*p) : 0.0;
        };
    };
    using D = display::DisplayObject;
    if (name == "x")
        return {name, target, read([](D& d) { return d.x(); }),
                with([](D& d, double v) { d.setX(v); })};
    if (name == "y")
        return {name, target, read([](D& d) { return d.y(); }),
                with([](D& d, double v) { d.setY(v); })};
    if (name == "alpha")
        return {name, target, read([](D& d) { return d.alpha(); }),
                with([](D& d, double v) { d.setAlpha(v); })};
    if (name == "scaleX")
        return {name, target, read([](D& d) { return d.scaleX(); }),
                with([](D& d, double v) { d.setScaleX(v); })};
    if (name == "scaleY")
        return {name, target, read([](D& d) { return d.scaleY(); }),
                with([](D& d, double v) { d.setScaleY(v); })};
    if (name == "rotation")
        return {name, target, read([](D& d) { return d.rotation(); }),
                with([](D& d, double v) { d.setRotation(v); })};
    if (name == "width")
        return {name, target, read([](D& d) { return d.width(); }),
                with([](D& d, double v) { d.setWidth(v); })};
    if (name == "height")
        return {name, target, read([](D& d) { return d.height(); }),
                with([](D& d, double v) { d.setHeight(v); })};
    // Because tween() builds every Property before registering anything, an unknown name throws
    // with the engine unchanged.
    throw std::invalid_argument("A display object has no tweenable property \"" + name + "\"");
}

void guarded(const std::function<void()>& fn) {
    if (!fn)
        return;
    try {
        fn();
    } catch (...) {
        display::reportUncaughtError(std::current_exception());
    }
}

} // namespace

void Actuate::setClock(std::function<double()> nowSeconds) {
    engine().clock = std::move(nowSeconds);
}

double Actuate::now() {
    return engine().clock ? engine().clock() : steadySeconds();
}

Tween& Actuate::tween(const std::shared_ptr<display::DisplayObject>& target, double duration,
                      const std::vector<std::pair<std::string, double>>& properties,
                      bool overwrite) {
    std::vector<Property> props;
    for (auto& [name, value] : properties)
        props.push_back(displayProperty(target, name, value));
    // The engine stores only an untyped pointer. Its address is the key that overwrite and stop()
    // match on.
    return tweenProperties(std::static_pointer_cast<const void>(target), duration, std::move(props),
                           overwrite);
}

Tween& Actuate::tweenProperties(const std::shared_ptr<const void>& target, double duration,
                                std::vector<Property> properties, bool overwrite) {
    auto t = std::make_shared<Tween>();
    t->key_ = target.get();
    t->target_ = target;
    // It records whether there was a target at all, so update() can tell an expired target from a
    // target-less tween.
    t->hasTarget_ = target != nullptr;
    t->begin_ = now();
    t->duration_ = duration > 0 ? duration : 0;
    t->ease_ = defaultEase;
    // A null key is never matched, so target-less tweens never overwrite one another.
    if (overwrite && t->key_) {
        for (auto& other : engine().tweens) {
            if (other->dead_ || other->key_ != t->key_)
                continue;
            std::erase_if(other->slots_, [&](const Tween::Slot& s) {
                for (auto& p : properties)
                    if (p.name == s.prop.name)
                        return true;
                return false;
            });
            // A tween stripped of all its properties is ended without running its completion
            // handler.
            if (other->slots_.empty())
                other->dead_ = true;
        }
    }
    for (auto& p : properties) {
        Tween::Slot s;
        // Start values are read now, after the overwrite, not when a delay runs out.
        s.start = p.get ? p.get() : 0;
        s.prop = std::move(p);
        t->slots_.push_back(std::move(s));
    }
    engine().tweens.push_back(t);
    // The reference points into a tween the engine owns. The engine removes it at the end of the
    // update that ends it.
    return *t;
}

Tween& Actuate::timer(double duration) {
    auto t = std::make_shared<Tween>();
    t->begin_ = now();
    t->duration_ = duration > 0 ? duration : 0;
    t->ease_ = Linear::easeNone;
    engine().tweens.push_back(t);
    return *t;
}

void Actuate::stop(const void* target) {
    for (auto& t : engine().tweens)
        if (t->key_ == target && target)
            t->dead_ = true;
}

void Actuate::update() {
    double t = now();
    auto& list = engine().tweens;
    // Handlers may start new tweens; those wait for the next update.
    size_t n = list.size();
    // The size check also covers a handler that calls reset(), which empties the list mid-loop.
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        // The tween is copied as a shared_ptr because a handler that starts a tween may reallocate
        // the vector.
        std::shared_ptr<Tween> tw = list[i];
        if (tw->dead_)
            continue;
        std::shared_ptr<const void> alive;
        if (tw->hasTarget_) {
            // Holding the locked target keeps it alive while its setters run.
            alive = tw->target_.lock();
            if (!alive) {
                tw->dead_ = true;
                continue;
            }
        }
        // With begin 10, delay 0.5 and now 10.3, elapsed is -0.2 and the tween waits.
        double elapsed = t - tw->begin_ - tw->delay_;
        if (elapsed < 0)
            continue;
        double k = tw->duration_ > 0 ? std::min(1.0, elapsed / tw->duration_) : 1.0;
        // At the end the ease is bypassed, so every property lands exactly on its target whatever
        // the curve.
        double e = k >= 1 ? 1.0 : tw->ease_(k);
        for (auto& s : tw->slots_) {
            // With start 0, target 100 and eased value 0.5, the property is set to 50.
            double v = s.start + (s.prop.target - s.start) * e;
            guarded([&] { s.prop.set(v); });
        }
        if (k >= 1) {
            // The tween is marked dead before its handler runs, so a handler calling activeCount()
            // no longer counts it.
            tw->dead_ = true;
            guarded(tw->complete_);
        }
    }
    // Ended tweens are removed only here, whether they completed, were stopped, were overwritten
    // or lost their target.
    std::erase_if(list, [](const std::shared_ptr<Tween>& x) { return x->dead_; });
}

size_t Actuate::activeCount() {
    // The count includes tweens still waiting out a delay.
    return std::count_if(engine().tweens.begin(), engine().tweens.end(),
                         [](auto& t) { return !t->dead_; });
}

void Actuate::reset() {
    engine().tweens.clear();
    engine().clock = nullptr;
}

} // namespace tween
