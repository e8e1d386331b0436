// The game started without a window: the main menu, its entries and what they
// do, the pause menu and stand-alone entries.
#include <gtest/gtest.h>

#include "ApplicationMain.h"
#include "DocumentClass.h"
#include "Main.h"
#include "display/keyboard.h"
#include "game/GameMain.h"
#include "menu/Item.h"
#include "menu/MenuMain.h"
#include "menu/PauseMenu.h"
#include "tween/actuate.h"
#include "ui/Font.h"

namespace {

class LarkspurMenus : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationMain::setUp(ApplicationMain::makeConfig(), {true, [this] { return now; }},
                               LARKSPUR_STAGE);
        stage = display::Lib::stagePtr();
    }
    void TearDown() override { ApplicationMain::tearDown(); }
    void step(double dt) {
        now += dt;
        ApplicationMain::application->frame();
    }
    std::shared_ptr<menu::Menu> currentMenu() const {
        return std::dynamic_pointer_cast<menu::Menu>(Main::Instance->currentState);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (auto& i : currentMenu()->items)
            t.push_back(i->textField->text());
        return t;
    }
    // The stage point at the middle of an entry.
    display::Point middle(const std::shared_ptr<menu::Item>& item) const {
        auto b = item->getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void click(const std::shared_ptr<menu::Item>& item) {
        auto p = middle(item);
        stage->mouseDown(p.x, p.y);
        stage->mouseUp(p.x, p.y);
    }

    double now = 0;
    std::shared_ptr<display::Stage> stage;
};

TEST_F(LarkspurMenus, MainMenuAtStart) {
    EXPECT_EQ(stage->stageWidth(), 540); // from assets/config.json
    EXPECT_EQ(stage->stageHeight(), 960);
    auto m = currentMenu();
    ASSERT_TRUE(std::dynamic_pointer_cast<menu::MenuMain>(m));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Новая игра", "Выход"}));
    EXPECT_EQ(m->scaleX(), 0.5);
    // Entries follow one another with no gap; the column is centred on the design screen.
    double h = m->items[0]->height();
    EXPECT_GT(h, 80);
    EXPECT_EQ(m->items[1]->y(), h);
    EXPECT_EQ(m->items[1]->x(), 0);
    EXPECT_NEAR(m->itemsLayer->x(), (1080 - m->itemsLayer->width()) * 0.5, 1e-9);
    EXPECT_NEAR(m->itemsLayer->y(), (1920 - 2 * h) * 0.5, 1e-9);
    for (auto& i : m->items) {
        EXPECT_EQ(i->textField->textColor(), 0x121212u);
        EXPECT_TRUE(i->buttonMode);
        EXPECT_EQ(i->textField->defaultTextFormat().size, 72);
        EXPECT_EQ(i->textField->defaultTextFormat().font, ui::Font::getFontName());
    }
    EXPECT_EQ(ui::Font::getFontName(), "DejaVu Sans");
}

TEST_F(LarkspurMenus, HoverMarksOneEntryAndLeavingKeepsIt) {
    step(0.6); // the opening fade is over
    auto m = currentMenu();
    auto p0 = middle(m->items[0]);
    stage->mouseMove(p0.x, p0.y);
    EXPECT_EQ(m->selected, m->items[0]);
    EXPECT_EQ(m->items[0]->textField->textColor(), 0xFE0000u);
    EXPECT_EQ(m->items[1]->textField->textColor(), 0x121212u);
    auto p1 = middle(m->items[1]);
    stage->mouseMove(p1.x, p1.y);
    EXPECT_EQ(m->items[0]->textField->textColor(), 0x121212u);
    EXPECT_EQ(m->items[1]->textField->textColor(), 0xFE0000u);
    stage->mouseMove(5, 5); // off every entry: the last one stays marked
    EXPECT_EQ(m->selected, m->items[1]);
    EXPECT_EQ(m->items[1]->textField->textColor(), 0xFE0000u);

    // What a player sees: red ink where the entry is, none elsewhere.
    auto img = ApplicationMain::application->renderToImage();
    auto b = m->items[1]->getBounds(nullptr);
    int red = 0, redOutside = 0;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x)
            if (img->getPixel(x, y) == 0xFE0000)
                (b.contains(x, y) ? red : redOutside)++;
    EXPECT_GT(red, 50);
    EXPECT_EQ(redOutside, 0);
}

TEST_F(LarkspurMenus, NewGameThenContinue) {
    step(0.6);
    auto m = currentMenu();
    click(m->items[0]);                     // "Новая игра": 1 s switch
    EXPECT_EQ(stage->focus(), stage.get()); // the click hands the focus to the stage
    EXPECT_EQ(Main::Instance->currentState, m);
    step(0.5);
    auto game = game::GameMain::instance;
    ASSERT_TRUE(game);
    EXPECT_EQ(Main::Instance->currentState, game);

    // Escape opens the pause menu at once; its first entry returns at once.
    stage->keyDown(display::Keyboard::ESCAPE);
    ASSERT_TRUE(std::dynamic_pointer_cast<menu::PauseMenu>(Main::Instance->currentState));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Продолжить", "Новая игра", "Главное меню", "Выход"}));
    step(1);
    click(currentMenu()->items[0]);
    EXPECT_EQ(Main::Instance->currentState, game);

    // Main menu from the pause menu: it now offers to continue that very game.
    stage->keyDown(display::Keyboard::ESCAPE);
    step(0.1);
    click(currentMenu()->items[2]);
    step(0.5);
    ASSERT_TRUE(std::dynamic_pointer_cast<menu::MenuMain>(Main::Instance->currentState));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Продолжить", "Новая игра", "Выход"}));
    step(0.6);
    click(currentMenu()->items[0]);
    step(0.5);
    EXPECT_EQ(Main::Instance->currentState, game);
}

TEST_F(LarkspurMenus, ExitEndsWithCodeZero) {
    step(0.6);
    click(currentMenu()->items[1]);
    EXPECT_TRUE(ApplicationMain::application->exiting());
    EXPECT_EQ(ApplicationMain::application->exitCode(), 0);
}

TEST_F(LarkspurMenus, MenusIgnoreKeys) {
    auto m = currentMenu();
    for (int k : {display::Keyboard::ESCAPE, display::Keyboard::ENTER, 65})
        stage->keyDown(k);
    step(1);
    EXPECT_EQ(Main::Instance->currentState, m);
}

TEST_F(LarkspurMenus, StandAloneEntryMarksWhileThePointerIsOver) {
    int runs = 0;
    auto item = display::make<menu::Item>("Повторить", [&] { ++runs; });
    stage->addChild(item);
    item->set_alone(true);
    item->set_alone(true); // listening twice would run the action twice
    auto p = middle(item);
    stage->mouseMove(p.x, p.y);
    EXPECT_TRUE(item->selected);
    EXPECT_EQ(item->textField->textColor(), 0xFE0000u);
    stage->mouseDown(p.x, p.y);
    stage->mouseUp(p.x, p.y);
    EXPECT_EQ(runs, 1);
    stage->mouseMove(p.x, 5000);
    EXPECT_FALSE(item->selected);
    EXPECT_EQ(item->textField->textColor(), 0x121212u);
    item->set_alone(false);
    stage->mouseMove(p.x, p.y);
    EXPECT_FALSE(item->selected);
}

} // namespace
