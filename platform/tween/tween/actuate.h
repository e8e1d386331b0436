// Property tweens and timers. Everything runs on one clock (seconds) that the
// application layer advances once per frame by calling Actuate::update().
//
//   Actuate::tween(sprite, 0.5, {{"alpha", 0}}).ease(Sine::easeIn).onComplete(fn);
//   Actuate::timer(3).onComplete(fn);
//
// A tween holds its target weakly: a target that goes away ends its tweens
// silently. Completion handlers run guarded, like event listeners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace display {
class DisplayObject;
}

namespace tween {

using EaseFn = double (*)(double);

struct Linear {
    static double easeNone(double k) { return k; }
};
struct Sine {
    static double easeIn(double k);
    static double easeOut(double k);
    static double easeInOut(double k);
};
struct Quad {
    static double easeIn(double k) { return k * k; }
    static double easeOut(double k) { return -k * (k - 2); }
    static double easeInOut(double k);
};
struct Expo {
    static double easeIn(double k);
    static double easeOut(double k);
    static double easeInOut(double k);
};

// A numeric property reached through a getter and a setter.
struct Property {
    std::string name;
    double target;
    std::function<double()> get;
    std::function<void(double)> set;
};

class Tween {
public:
    Tween& ease(EaseFn fn) {
        ease_ = fn ? fn : Expo::easeOut;
        return *this;
    }
    Tween& onComplete(std::function<void()> fn) {
        complete_ = std::move(fn);
        return *this;
    }
    Tween& delay(double seconds) {
        delay_ = seconds > 0 ? seconds : 0;
        return *this;
    }

private:
    friend class Actuate;
    struct Slot {
        Property prop;
        double start = 0;
    };
    const void* key_ = nullptr;
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    double begin_ = 0, duration_ = 0, delay_ = 0;
    EaseFn ease_ = Expo::easeOut;
    std::function<void()> complete_;
    std::vector<Slot> slots_;
    bool dead_ = false;
};

class Actuate {
public:
    // Easing used when a tween names none (the library's default).
    static constexpr EaseFn defaultEase = Expo::easeOut;

    // Tweens display-object properties by name: "x", "y", "alpha", "scaleX",
    // "scaleY", "rotation", "width", "height". Unknown names throw
    // std::invalid_argument. With `overwrite`, the same properties of the same
    // target stop in the tweens already running (those left with no property
    // end without completing).
    static Tween& tween(const std::shared_ptr<display::DisplayObject>& target, double duration,
                        const std::vector<std::pair<std::string, double>>& properties,
                        bool overwrite = true);
    // Any target: properties with their own accessors.
    static Tween& tweenProperties(const std::shared_ptr<const void>& target, double duration,
                                  std::vector<Property> properties, bool overwrite = true);
    // A delayed call: completes after `duration` seconds.
    static Tween& timer(double duration);
    // Stops the target's tweens (without completing them).
    static void stop(const void* target);

    static void setClock(std::function<double()> nowSeconds);
    static double now();
    // Advances every tween and timer to the clock's time.
    static void update();
    static size_t activeCount();
    static void reset();
};

} // namespace tween
