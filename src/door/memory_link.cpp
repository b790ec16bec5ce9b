// The installed link (door_link / door_install_link) and the memory link for
// tests: typed keys wait in a queue, everything sent is kept until taken.
#include "door/memory_link.h"

#include <deque>
#include <memory>
#include <string>

#include "door/door_internal.h"

namespace {

// The two endings differ: hang_up lets the keys already typed be read first, while drop discards
// them and everything written afterwards.
class MemoryLink : public Link {
  public:
    int read(unsigned char* buf, int size, int timeout_ms) override {
        (void)timeout_ms; // nothing typed means nothing will come: never wait
        if (dropped_) {
            return -1;
        }
        if (typed_.empty()) {
            return hung_up_ ? -1 : 0;
        }
        int count = 0;
        // Keys beyond size stay queued for the next read: 300 typed bytes against a 256-byte
        // buffer come out as 256, then 44.
        while (count < size && !typed_.empty()) {
            buf[count++] = typed_.front();
            typed_.pop_front();
        }
        return count;
    }
    void write(const unsigned char* buf, size_t size) override {
        if (dropped_) {
            return;
        }
        if (stalled_) {
            // Only the first held write sets the time. Later ones must not move it, or a program
            // that keeps writing would put off the time-out in check_reading for ever.
            if (held_.empty()) {
                held_since_ms_ = door_now_ms();
            }
            held_.append(reinterpret_cast<const char*>(buf), size);
            return;
        }
        output_.append(reinterpret_cast<const char*>(buf), size);
    }
    size_t backlog() const override { return held_.size(); }
    int64_t backlog_moved_ms() const override { return held_since_ms_; }
    // Carrier holds while typed keys remain, because door_kernel_duties tests it before taking
    // input and would otherwise end the session with those keys unread.
    bool carrier() const override { return !dropped_ && !(hung_up_ && typed_.empty()); }
    void drop() override { dropped_ = true; }

    void type(const std::string& keys) { typed_.insert(typed_.end(), keys.begin(), keys.end()); }
    void hang_up() { hung_up_ = true; }
    void stall(bool stalled) {
        stalled_ = stalled;
        // Held bytes follow what was sent before the stall, so order is kept; the emptied backlog
        // makes check_reading ignore the old held_since_ms_.
        if (!stalled_) {
            output_ += held_;
            held_.clear();
        }
    }
    std::string take_output() {
        std::string taken;
        taken.swap(output_);
        return taken;
    }

  private:
    std::deque<unsigned char> typed_;
    std::string output_;
    bool hung_up_ = false;
    bool dropped_ = false;
    // A caller who stopped reading: what is written waits here.
    bool stalled_ = false;
    std::string held_;
    int64_t held_since_ms_ = 0;
};

std::unique_ptr<Link> g_link;
// The installed link when it is the memory link, for the test operations.
MemoryLink* g_memory = nullptr;

} // namespace

Link* door_link() {
    return g_link.get();
}

void door_install_link(std::unique_ptr<Link> link) {
    g_link = std::move(link);
    // Worked out anew on each install, since the previous link has just been destroyed; null for
    // any other kind of link, which turns the memory_link functions into no-ops.
    g_memory = dynamic_cast<MemoryLink*>(g_link.get());
}

void od_use_memory_link() {
    door_install_link(std::make_unique<MemoryLink>());
}

void memory_link_type(const std::string& keys) {
    if (g_memory != nullptr) {
        g_memory->type(keys);
    }
}

void memory_link_stall(bool stalled) {
    if (g_memory != nullptr) {
        g_memory->stall(stalled);
    }
}

void memory_link_hang_up() {
    if (g_memory != nullptr) {
        g_memory->hang_up();
    }
}

std::string memory_link_take_output() {
    if (g_memory == nullptr) {
        return std::string();
    }
    // During a stall the flushed bytes join the backlog and are missing from the result until the
    // stall ends.
    door_flush();
    return g_memory->take_output();
}

const ScreenModel& od_screen_model() {
    return door_screen();
}
