// A maze and a world of the game's entities on a fake clock, without a window.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "copperlagoon.h"
#include "fixtures.h"

inline int32_t gFakeNow = 0;
inline int32_t FakeNow() {
    return gFakeNow;
}

// The centre of cell (c, r) as the game places its maze.
inline TVec2f Centre(int c, int r) {
    return {c * 128.0f + 64, r * 128.0f + 164};
}

class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        FPrevious = SetTimerSource(&FakeNow);
        gFakeNow = 100000;
        World.Init(&Eng);
        GameScene.Maze.Init();
        Global.HuntActive = false;
        Global.HuntSwitching = false;
        Global.KillDistance = 80;
        Global.MatchEnd = TMatchEnd::None;
    }
    void TearDown() override {
        World.Done();
        GameScene.Maze.Done();
        Global.MatchEnd = TMatchEnd::None;
        SetTimerSource(FPrevious);
    }

    // Cells where the rows hold a non-blank character.
    void Grid(std::initializer_list<const char*> rows) { BuildMaze(GameScene.Maze, rows); }

    PEntity Spawn(const std::string& description, TVec2f pos) {
        FDescriptions.push_back(Doc(description));
        PEntity e = World.Spawn<TEntity>();
        e->Pos = pos;
        e->InitFromJson(FDescriptions.back().get());
        return e;
    }
    PEntity Spawn(const std::string& description, int c, int r) {
        return Spawn(description, Centre(c, r));
    }
    PEntity Exit(int c, int r) {
        PEntity e = World.Spawn<TEntity>();
        e->Pos = Centre(c, r);
        e->Flags = ENTITY_EXIT;
        return e;
    }

    // One 30 ms step of the world; true when the match ended in it.
    bool Step() {
        gFakeNow += 30;
        return UpdateWorld();
    }
    // Steps until the match ends; the number of steps taken, or -1.
    int StepsToEnd(int limit) {
        for (int i = 1; i <= limit; ++i)
            if (Step())
                return i;
        return -1;
    }

    static constexpr const char* EXPLORER = "{ tags: [explorer], speed: 200 }";
    static constexpr const char* TREASURE = "{ tags: [treasure], speed: 256 }";

private:
    TTimerSource FPrevious = nullptr;
    std::vector<TDoc> FDescriptions;
};
