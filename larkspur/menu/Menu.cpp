/*
 * Lays out a column of entries in a sprite layer, keeps at most one entry marked, and re-centres
 * the layer on a 1080 by 1920 area after each addition. Init must run before addItem, which needs
 * the layer to exist and the Menu to be owned by a shared_ptr.
 */
#include "menu/Menu.h"

namespace menu {

void Menu::init() {
    items.clear();
    itemsLayer = std::make_shared<display::Sprite>();
    common::State::init();
    addChild(itemsLayer);
}

std::shared_ptr<Item> Menu::set_selected(std::shared_ptr<Item> item) {
    // Passing nullptr, or an item not in the list, unmarks every entry.
    for (auto& entry : items)
        entry->set_selected(entry == item);
    selected = item;
    return item;
}

void Menu::addItem(std::shared_ptr<Item> item) {
    // Places entries by count, so equal heights are assumed: the third item, 60 high, lands at y
    // 120.
    item->setY(item->height() * items.size());
    // Weak captures keep the listeners from holding the menu or the item alive.
    std::weak_ptr<Menu> self = std::static_pointer_cast<Menu>(shared_from_this());
    std::weak_ptr<Item> weakItem = item;
    item->addEventListener(display::MouseEvent::MOUSE_OVER, [self, weakItem](display::Event&) {
        auto m = self.lock();
        auto i = weakItem.lock();
        if (m && i)
            m->set_selected(i);
    });
    item->addEventListener(display::MouseEvent::CLICK, [weakItem](display::Event&) {
        if (auto i = weakItem.lock())
            i->act();
        if (auto* stage = display::Lib::stage())
            stage->setFocusToStage();
    });
    items.push_back(item);
    itemsLayer->addChild(item);
    // The design size is fixed here on purpose, not read from State.
    itemsLayer->setX((1080 - itemsLayer->width()) * 0.5);
    itemsLayer->setY((1920 - itemsLayer->height()) * 0.5);
}

} // namespace menu
