#pragma once
// LurvinTarget: the one object that receives every menu action, timer and notification of the
// program, and the application's delegate. Each selector is one method; most of them reach the
// program's state through `with_app` and are dropped while it is in use.

#include <memory>
#include <string_view>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/platform.hpp"
#include "lurvin_prefs/engine.hpp"

namespace lurvin_app::app {

class Target final : public platform::Target {
public:
    Target(platform::Platform& platform, tap::Statics& statics, Hooks hooks);

    void perform(std::string_view selector, const platform::Sender& sender) override;
    bool should_handle_reopen(bool has_visible_windows) override;

    // Selectors in the order the class declares them.
    void grant(const platform::Sender&);
    void remind_grant(const platform::Sender&);
    void vietnamese(const platform::Sender&);
    void english(const platform::Sender&);
    void telex(const platform::Sender&);
    void simple_telex(const platform::Sender&);
    void vni(const platform::Sender&);
    void charset(const platform::Sender& sender);
    void open_settings(const platform::Sender&);
    void check_update(const platform::Sender&);
    void feedback(const platform::Sender&);
    void quit(const platform::Sender&);
    void tick(const platform::Sender&);
    void first_update_check(const platform::Sender&);
    void update_check(const platform::Sender&);
    void stall(const platform::Sender&);
    void app_activated(const platform::Sender&);
    void input_source_changed(const platform::Sender&);
    void check_other_ime(const platform::Sender&);

private:
    platform::Platform& platform_;
    tap::Statics& statics_;
    Hooks hooks_;
};

// What start-up holds for the life of the process: the lock, the target, the self-test request.
class Running {
public:
    Running(lurvin_prefs::engine::LockFile lock, std::unique_ptr<Target> target, TestRequest test);
    ~Running();  // empties APP; the lock goes with it
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    Target& target() { return *target_; }
    const TestRequest& test() const { return test_; }

private:
    lurvin_prefs::engine::LockFile lock_;
    std::unique_ptr<Target> target_;
    TestRequest test_;
};

}  // namespace lurvin_app::app
