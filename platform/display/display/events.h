// Events and the dispatcher every display object is built on.
//
// Listeners run in registration order. Each listener call is guarded: an error
// thrown by one listener ends only that listener and is reported through the
// uncaught-error channel; the remaining listeners still run.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace display {

class EventDispatcher;

class Event {
public:
    // Types the kit dispatches itself.
    static constexpr const char* ADDED = "added";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* FULLSCREEN = "fullScreen";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* SOUND_COMPLETE = "soundComplete";
    static constexpr const char* UNCAUGHT_ERROR = "uncaughtError";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
        : type(std::move(type)), bubbles(bubbles), cancelable(cancelable) {}
    virtual ~Event() = default;

    std::string type;
    bool bubbles;
    bool cancelable;
    EventDispatcher* target = nullptr;
    EventDispatcher* currentTarget = nullptr;

    void stopPropagation() { propagationStopped = true; }
    void preventDefault() {
        if (cancelable)
            defaultPrevented = true;
    }
    bool isDefaultPrevented() const { return defaultPrevented; }
    bool propagationStopped = false;

private:
    bool defaultPrevented = false;
};

class MouseEvent : public Event {
public:
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* CLICK = "click";

    MouseEvent(std::string type, double stageX, double stageY, bool buttonDown = false)
        : Event(std::move(type), true, false), stageX(stageX), stageY(stageY),
          buttonDown(buttonDown) {}
    double stageX, stageY;
    double localX = 0, localY = 0; // in the current target's space, set per listener level
    bool buttonDown;
};

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyboardEvent(std::string type, int keyCode, uint32_t charCode = 0)
        : Event(std::move(type), true, false), keyCode(keyCode), charCode(charCode) {}
    int keyCode;
    uint32_t charCode;
};

class FullScreenEvent : public Event {
public:
    FullScreenEvent(bool fullScreen, bool interactive)
        : Event(FULLSCREEN), fullScreen(fullScreen), interactive(interactive) {}
    bool fullScreen, interactive;
};

class UncaughtErrorEvent : public Event {
public:
    explicit UncaughtErrorEvent(std::exception_ptr error)
        : Event(UNCAUGHT_ERROR, true, true), error(std::move(error)) {}
    std::exception_ptr error;
    std::string message() const;
};

using Listener = std::function<void(Event&)>;
using ListenerId = uint64_t;

class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // `owner`, when given, ties the listener to another object's life: once the
    // owner is gone the listener is dropped instead of being called. Screens use
    // this for their stage listeners, so a screen nobody holds can be freed.
    ListenerId addEventListener(const std::string& type, Listener listener,
                                std::weak_ptr<const void> owner = {});
    void removeEventListener(const std::string& type, ListenerId id);
    void removeAllListeners(const std::string& type);
    bool hasEventListener(const std::string& type) const;

    // Dispatches on this object; returns false if the event's default was prevented.
    virtual bool dispatchEvent(Event& event);

protected:
    // Runs this object's listeners for the event (one level of dispatch).
    void invokeListeners(Event& event);
    virtual void listenerAdded(const std::string& /*type*/) {}
    virtual void listenersGone(const std::string& /*type*/) {}

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
        std::weak_ptr<const void> owner;
        bool hasOwner;
        bool alive;
    };
    struct Slot {
        std::string type;
        std::vector<Entry> entries;
    };
    Slot* findSlot(const std::string& type);
    const Slot* findSlot(const std::string& type) const;
    void compact();

    std::vector<Slot> slots_;
    int dispatching_ = 0;
    bool dirty_ = false;
};

// The uncaught-error channel: an error thrown inside a listener, a tween or a
// timer is dispatched here as an "uncaughtError" event; with no listener it is
// written to standard error. Either way the program goes on.
EventDispatcher& uncaughtErrorEvents();
void reportUncaughtError(std::exception_ptr error);

// Trace output: "file:line: message" on standard output.
void traceLine(const char* file, int line, const std::string& message);
#define DISPLAY_TRACE(msg) ::display::traceLine(__FILE_NAME__, __LINE__, (msg))

} // namespace display
