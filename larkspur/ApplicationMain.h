// Process start-up: the project settings, the application object, the asset
// library and the preloader, then the root object and the frame loop.
#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "app/preloader.h"

class DocumentClass;

class ApplicationMain {
public:
    static app::Config config;
    // The preloader while the asset library loads; null once init has run.
    static std::shared_ptr<app::Preloader> preloader;

    // Builds the settings and runs the application; returns the exit code.
    static int main();
    static int create(const app::Config& config);
    static void init();
    static void start();

    // The process entry: runs main() inside an error guard. An error that gets
    // here is shown in the "Error" box and ends the process with -1.
    static int entry();

    // Set-up without running the loop (tests): a windowless application on the
    // given clock, assets from `rootPath` (the program folder when empty).
    static void setUp(const app::Config& config, app::Options options, const std::string& rootPath);
    // Releases what setUp made.
    static void tearDown();

    static app::Config makeConfig();
    static std::unique_ptr<app::Application> application;
    static std::shared_ptr<DocumentClass> root;
};
