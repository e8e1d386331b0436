/*
 * Keeps per-type lists of listeners on each dispatcher and runs them one level at a time; removal
 * during a dispatch only marks entries dead, and compact() erases them once no dispatch is
 * running. Listeners tied to an owner are skipped and marked dead once that owner has expired.
 * Anything a listener throws goes to reportUncaughtError, which dispatches it on a process-wide
 * channel or prints it to standard error.
 */
#include "display/events.h"

#include <cstdio>

namespace display {

namespace {
// Shared by every dispatcher, so an id is unique across all of them and never reused; starting at
// 1 keeps 0 from ever being a valid id.
ListenerId g_nextListenerId = 1;
}

std::string UncaughtErrorEvent::message() const {
    if (!error)
        return "unknown error";
    try {
        // Rethrowing is the only way to learn the stored exception's type; each catch turns one
        // kind into text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s ? s : "unknown error";
    } catch (...) {
        return "unknown error";
    }
}

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener,
                                             std::weak_ptr<const void> owner) {
    Slot* slot = findSlot(type);
    if (!slot) {
        // Slots are made on first use and never removed; push_back can reallocate slots_, which is
        // why invokeListeners looks its slot up again on every step.
        slots_.push_back({type, {}});
        slot = &slots_.back();
    }
    // Listeners whose owner is gone are dropped here too, not only on dispatch:
    // a type that is rarely dispatched would otherwise collect one per owner.
    for (auto& e : slot->entries) {
        if (e.alive && e.hasOwner && e.owner.expired()) {
            e.alive = false;
            dirty_ = true;
        }
    }
    compact();
    ListenerId id = g_nextListenerId++;
    // An owner-less weak pointer is equivalent to a default-constructed one.
    std::weak_ptr<const void> none;
    // Neither pointer ordering before the other means `owner` shares no control block with an
    // empty weak_ptr, i.e. none was given. An owner that had already expired still counts as an
    // owner, so that listener is never called.
    bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    slot->entries.push_back(
        {id, std::make_shared<Listener>(std::move(listener)), std::move(owner), hasOwner, true});
    // Called on every add, even when the type already had live listeners.
    listenerAdded(type);
    return id;
}

void EventDispatcher::removeEventListener(const std::string& type, ListenerId id) {
    Slot* slot = findSlot(type);
    if (!slot)
        return;
    for (auto& e : slot->entries) {
        // Only marked dead, not erased, so an ongoing dispatch loop keeps valid indices; an
        // unknown id changes nothing.
        if (e.id == id && e.alive) {
            e.alive = false;
            dirty_ = true;
        }
    }
    compact();
    // Entries whose owner expired do not count, so the hook can fire even though such entries
    // remain in the list.
    if (!hasEventListener(type))
        listenersGone(type);
}

void EventDispatcher::removeAllListeners(const std::string& type) {
    Slot* slot = findSlot(type);
    if (!slot)
        return;
    for (auto& e : slot->entries)
        e.alive = false;
    // Set even for an already empty slot, and listenersGone below runs regardless.
    dirty_ = true;
    compact();
    listenersGone(type);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    const Slot* slot = findSlot(type);
    if (!slot)
        return false;
    for (const auto& e : slot->entries)
        if (e.alive && (!e.hasOwner || !e.owner.expired()))
            return true;
    return false;
}

bool EventDispatcher::dispatchEvent(Event& event) {
    // Holds this object alive until dispatch returns; weak_from_this is empty when the object is
    // not owned by a shared_ptr.
    auto keep = weak_from_this().lock(); // a listener may drop the last reference
    event.target = this;
    invokeListeners(event);
    return !event.isDefaultPrevented();
}

void EventDispatcher::invokeListeners(Event& event) {
    event.currentTarget = this;
    Slot* slot = findSlot(event.type);
    if (!slot)
        return;
    ++dispatching_;
    // Listeners added while dispatching wait for the next dispatch.
    size_t n = slot->entries.size();
    std::string type = event.type;
    for (size_t i = 0; i < n; ++i) {
        // A listener may add a listener of a new type, reallocating slots_ and invalidating the
        // earlier slot pointer and entry reference.
        slot = findSlot(type); // the slot vector may have grown
        if (!slot || i >= slot->entries.size())
            break;
        Entry& e = slot->entries[i];
        if (!e.alive)
            continue;
        // Held until the listener returns, so the owner cannot be freed while its listener runs.
        std::shared_ptr<const void> ownerAlive;
        if (e.hasOwner) {
            ownerAlive = e.owner.lock();
            if (!ownerAlive) {
                e.alive = false;
                dirty_ = true;
                continue;
            }
        }
        // Copied because a listener adding to this same type can reallocate the entries vector and
        // leave `e` dangling.
        std::shared_ptr<Listener> fn = e.fn;
        try {
            (*fn)(event);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
        // A nested dispatch from inside the listener may have changed currentTarget.
        event.currentTarget = this;
    }
    --dispatching_;
    // Runs after the decrement, so only the outermost dispatch actually erases dead entries.
    compact();
}

EventDispatcher::Slot* EventDispatcher::findSlot(const std::string& type) {
    for (auto& s : slots_)
        if (s.type == type)
            return &s;
    return nullptr;
}

const EventDispatcher::Slot* EventDispatcher::findSlot(const std::string& type) const {
    for (const auto& s : slots_)
        if (s.type == type)
            return &s;
    return nullptr;
}

void EventDispatcher::compact() {
    if (dispatching_ > 0 || !dirty_)
        return;
    dirty_ = false;
    for (auto& s : slots_)
        std::erase_if(s.entries, [](const Entry& e) { return !e.alive; });
}

EventDispatcher& uncaughtErrorEvents() {
    // Never deleted, so it stays usable during static destruction.
    static auto* channel = new EventDispatcher(); // lives as long as the process
    return *channel;
}

void reportUncaughtError(std::exception_ptr error) {
    // An error thrown by an uncaughtError listener comes back here with depth 1 and is printed
    // rather than dispatched again, which ends the recursion.
    static int depth = 0;
    UncaughtErrorEvent ev(error);
    if (depth == 0 && uncaughtErrorEvents().hasEventListener(Event::UNCAUGHT_ERROR)) {
        ++depth;
        uncaughtErrorEvents().dispatchEvent(ev);
        --depth;
        return;
    }
    std::fprintf(stderr, "Uncaught error: %s\n", ev.message().c_str());
    std::fflush(stderr);
}

void traceLine(const char* file, int line, const std::string& message) {
    std::printf("%s:%d: %s\n", file, line, message.c_str());
    // Flushed at once so trace lines keep their order relative to other output even when stdout is
    // buffered.
    std::fflush(stdout);
}

} // namespace display
