#pragma once

namespace zel::ui {
class View;
}

namespace orv {

class Tovrin;

// The effect's editor layout, which the module installs with Tovrin::setLayout: the Shape section on top
// and the Feel, Time, Trigger and Output sections in a row below it, placed from the View's size.
void buildTovrinView(Tovrin& effect, zel::ui::View& view);

} // namespace orv
