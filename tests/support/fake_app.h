// A desktop shell without a display, recording what the handlers ask of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_handle.h"

namespace qs::testing {

class FakeWindow : public app::MainWindow {
 public:
  void show() override { calls.push_back("show"); }
  void unminimize() override { calls.push_back("unminimize"); }
  void set_focus() override { calls.push_back("set_focus"); }
  void hide() override { calls.push_back("hide"); }
  void minimize() override { calls.push_back("minimize"); }
  std::vector<std::string> calls;
};

class FakeApp : public app::AppHandle {
 public:
  app::MainWindow* main_window() override { return has_window ? &window : nullptr; }
  Status create_tray(const app::TrayConfig& config) override {
    if (!tray_error.empty()) return Error{tray_error};
    tray = config;
    return {};
  }
  bool tray_is_shown() override { return tray_shown; }
  void exit(int code) override { exit_codes.push_back(code); }
  // Kept, not run: a test runs a job itself when it wants its effect.
  void run_in_background(std::function<void()> job) override {
    background_jobs.push_back(std::move(job));
  }

  bool has_window = true;
  bool tray_shown = true;
  FakeWindow window;
  std::string tray_error;
  std::optional<app::TrayConfig> tray;
  std::vector<int> exit_codes;
  std::vector<std::function<void()>> background_jobs;
};

}  // namespace qs::testing
