// Shared set-up of the game's unit tests: a fresh stand-in engine, the
// 1024 x 768 screen, a seeded random source and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Particles.h"
#include "Program.h"
#include "Ravenquill.h"
#include "fake_engine.h"

namespace amber::test {

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        SetScreenSize(1024, 768);
        DeltaTime = 0;
        SeedRandom(7);
        SoundOn = true;
        SndStep = SndJump = SndLand = SndDeath = SndDie = kNoSound;
        dir_ = std::filesystem::temp_directory_path() /
               ("amberteapot-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        delete ParticleManager;
        ParticleManager = nullptr;
        std::filesystem::remove_all(dir_);
    }

    fake::Engine& engine() { return fake::Get(); }

    // Writes a file in the scratch folder; returns its path written with
    // backslashes, as the game names its files.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        std::string path = (dir_ / name).string();
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void MakeParticles() {
        ParticleManager = new TParticleManager;
        ParticleManager->Create();
    }

    std::filesystem::path dir_;
};

} // namespace amber::test
