// tests/varnel/overview/home_find.h: finding the overview views' elements in a built window by
// their keys (the dashboard's under the Home page), for the headless and the window tests.
#pragma once
#include <initializer_list>
#include <string_view>

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace home_test {

// The child of `e` with the key, or none.
ui::Element* child(ui::Element* e, std::string_view key);
// The first element below `e` (depth first, in build order) with the key, or none.
ui::Element* descendant(ui::Element* e, std::string_view key);
// The element reached by the keys from the Home page ("page" inside the scroll view "home"),
// or none; no keys give the page.
ui::Element* home_at(ui::Context* ctx, std::initializer_list<std::string_view> keys);

}  // namespace home_test
