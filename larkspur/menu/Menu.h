// A screen with a centred column of entries; hovering marks an entry, a click
// runs it.
#pragma once

#include <memory>
#include <vector>

#include "common/State.h"
#include "menu/Item.h"

namespace menu {

class Menu : public common::State {
public:
    std::shared_ptr<display::Sprite> itemsLayer;
    std::vector<std::shared_ptr<Item>> items;
    std::shared_ptr<Item> selected;

    void init();
    virtual std::shared_ptr<Item> set_selected(std::shared_ptr<Item> item);
    virtual void addItem(std::shared_ptr<Item> item);
};

} // namespace menu
