// Start-up: the asset manifest, the configuration file and start-up errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApplicationMain.h"
#include "DefaultAssetLibrary.h"
#include "Main.h"

namespace fs = std::filesystem;

namespace {

class LarkspurStartup : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("larkspur-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "assets");
        fs::copy_file(fs::path(LARKSPUR_STAGE) / "assets" / "font.ttf",
                      dir / "assets" / "font.ttf");
        fs::copy(fs::path(LARKSPUR_STAGE) / "assets" / "patterns", dir / "assets" / "patterns");
    }
    void TearDown() override {
        ApplicationMain::tearDown();
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    static std::string manifest(const std::string& records, const std::string& version = "1") {
        std::string escaped;
        for (char c : records) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        return "{\"version\":" + version +
               ",\"name\":null,\"libraryType\":null,\"libraryArgs\":[],\"assets\":\"" + escaped +
               "\"}";
    }
    // Records of the configuration and of the pattern files the game checks at start.
    static std::string gameRecords() {
        std::string r = R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"})";
        for (const char* name : {"start", "l1-0", "l1-1", "l1-2", "l1-3"}) {
            std::string id = std::string("assets/patterns/") + name + ".json";
            r += R"(,{"id":")" + id + R"(","path":")" + id + R"(","type":"TEXT"})";
        }
        return r + "]";
    }
    std::string root() const { return dir.string() + "/"; }
    // Starts the game from the folder; the error that stops it, "" when none.
    std::string startUpError() {
        std::string error;
        testing::internal::CaptureStdout();
        try {
            ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                                   root());
        } catch (const std::exception& e) {
            error = e.what();
        }
        testing::internal::GetCapturedStdout();
        ApplicationMain::tearDown();
        return error;
    }
    // Builds a library and returns what it traced.
    std::string load(std::shared_ptr<DefaultAssetLibrary>& lib) {
        testing::internal::CaptureStdout();
        lib = std::make_shared<DefaultAssetLibrary>(root());
        return testing::internal::GetCapturedStdout();
    }

    fs::path dir;
    double now = 0;
};

TEST_F(LarkspurStartup, ManifestRecords) {
    write("manifest",
          manifest(R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"},)"
                   R"({"id":"assets/font.ttf","path":"elsewhere.ttf","type":"BINARY"},)"
                   R"({"id":"assets/s/car.png","path":"assets/s/car.png","type":"IMAGE"},)"
                   R"({"id":"n","path":12,"type":"TEXT"}])"));
    std::shared_ptr<DefaultAssetLibrary> lib;
    EXPECT_EQ(load(lib), "");
    EXPECT_EQ(lib->rootPath, root());
    EXPECT_EQ(lib->getPath("assets/config.json"), root() + "assets/config.json");
    EXPECT_EQ(lib->getType("assets/s/car.png"), display::AssetType::IMAGE);
    EXPECT_EQ(lib->getPath("n"), root() + "12"); // a path that is not text is taken as text
    // The font record is ignored: the font stays the one made by class.
    EXPECT_TRUE(lib->isClass("assets/font.ttf"));
    EXPECT_EQ(lib->getPath("assets/font.ttf"), "");
    EXPECT_EQ(lib->getType("assets/font.ttf"), display::AssetType::FONT);
    EXPECT_EQ(lib->getFont("assets/font.ttf")->fontName, "DejaVu Sans");
}

TEST_F(LarkspurStartup, ManifestProblemsOnlyTrace) {
    struct Case {
        const char* what;
        bool present;
        std::string text;
        std::string trace; // empty: no trace line
    };
    const std::string rec =
        R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"}])";
    for (const Case& c : {
             Case{"missing", false, "", "Could not load asset manifest (bytes was null)"},
             Case{"empty", true, "", "Could not load asset manifest (bytes was null)"},
             Case{"version 2", true, manifest(rec, "2"), ""},
             Case{"not json", true, "{nope", "Could not load asset manifest ("},
             Case{"type not text", true, manifest(R"([{"id":"a","path":"a","type":5}])"),
                  "Could not load asset manifest ("},
         }) {
        fs::remove(dir / "manifest");
        if (c.present)
            write("manifest", c.text);
        std::shared_ptr<DefaultAssetLibrary> lib;
        std::string out = load(lib);
        if (c.trace.empty()) {
            EXPECT_EQ(out, "") << c.what;
        } else {
            EXPECT_NE(out.find("DefaultAssetLibrary.cpp:"), std::string::npos)
                << c.what << ": " << out;
            EXPECT_NE(out.find(c.trace), std::string::npos) << c.what << ": " << out;
        }
        // Start-up goes on with what the library knows: the font only.
        EXPECT_FALSE(lib->exists("assets/config.json")) << c.what;
        EXPECT_TRUE(lib->exists("assets/font.ttf")) << c.what;
        display::Font::clearRegistry();
    }
}

TEST_F(LarkspurStartup, ConfigurationSizesTheWindow) {
    write("manifest", manifest(gameRecords()));
    struct Case {
        std::string config;
        int w, h;
    };
    for (const Case& c :
         {Case{R"({"window":{"width":640,"height":480}})", 640, 480},
          Case{R"({"window":{"width":700.9,"height":300}, "x": 1})", 700, 300},
          // A missing or non-positive size keeps the opening one (800 x 600).
          Case{R"({"window":{"height":480}})", 800, 480}, Case{R"({"other":{}})", 800, 600},
          Case{R"({"window":{"width":-5,"height":0}})", 800, 600},
          Case{R"({"window":{"width":"wide","height":300}})", 800, 300}}) {
        write("assets/config.json", c.config);
        testing::internal::CaptureStdout();
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               root());
        testing::internal::GetCapturedStdout();
        auto stage = display::Lib::stagePtr();
        EXPECT_EQ(stage->stageWidth(), c.w) << c.config;
        EXPECT_EQ(stage->stageHeight(), c.h) << c.config;
        EXPECT_EQ(common::State::target_width, 1080);
        EXPECT_EQ(common::State::target_height, 1920);
        ApplicationMain::tearDown();
    }
}

TEST_F(LarkspurStartup, BrokenInstallIsAnErrorNotAnEmptyWindow) {
    const std::string rec =
        R"([{"id":"assets/config.json","path":"assets/config.json","type":"TEXT"}])";
    struct Case {
        const char* what;
        bool manifest;
        const char* config; // null: no file
        const char* message;
    };
    for (const Case& c : {Case{"no manifest", false, "{}", "assets/config.json"},
                          Case{"no config", true, nullptr, "assets/config.json"},
                          Case{"broken config", true, "{\"window\":", "not valid JSON"}}) {
        fs::remove(dir / "manifest");
        fs::remove(dir / "assets" / "config.json");
        if (c.manifest)
            write("manifest", manifest(rec));
        if (c.config)
            write("assets/config.json", c.config);
        std::string e = startUpError();
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
    }
}

TEST_F(LarkspurStartup, BadPatternIsAStartUpError) {
    write("manifest", manifest(gameRecords()));
    write("assets/config.json", R"({"window":{"width":540,"height":960}})");
    struct Case {
        const char* what;
        const char* file;    // under assets/patterns/
        const char* text;    // null: the file is missing
        const char* message; // part of the error
    };
    for (const Case& c : {
             Case{"cycle", "l1-2.json",
                  R"({"track":[{"id":0,"type":"curve","from":[0,0],"next":[1]},)"
                  R"({"id":1,"type":"curve","from":[0,-400],"next":[0]}]})",
                  "Pattern \"assets/patterns/l1-2.json\", record #"},
             Case{"not json", "start.json", "{\"track\": [", "assets/patterns/start.json"},
             Case{"missing", "l1-3.json", nullptr, "assets/patterns/l1-3.json"},
         }) {
        fs::path file = dir / "assets" / "patterns" / c.file;
        std::string good;
        {
            std::ifstream in(file, std::ios::binary);
            good.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (c.text)
            write(std::string("assets/patterns/") + c.file, c.text);
        else
            fs::remove(file);
        std::string e = startUpError();
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
        write(std::string("assets/patterns/") + c.file, good);
    }
    // With every pattern back in place the game starts.
    EXPECT_EQ(startUpError(), "");
}

TEST(LarkspurSettings, ProjectSettings) {
    app::Config c = ApplicationMain::makeConfig();
    EXPECT_EQ(c.build, "23");
    EXPECT_EQ(c.company, "Company Name");
    EXPECT_EQ(c.file, "game");
    EXPECT_EQ(c.fps, 30);
    EXPECT_EQ(c.name, "Larkspur");
    EXPECT_EQ(c.version, "1.0.0");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.background, 0xFFFFFFu);
    EXPECT_TRUE(w.resizable);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_EQ(w.title, "Larkspur");
    EXPECT_FALSE(w.x.has_value());
    EXPECT_FALSE(w.hidden.has_value());
}

} // namespace
