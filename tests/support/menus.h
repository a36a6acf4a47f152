#pragma once
// Choosing a menu item of a window's menu bar as a person does: a click on
// the menu's title in the menu bar, then a click on the item in the menu
// that opens.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "pump.h"

inline void ChooseMenuItem(QMainWindow& window, const char* menuName, const char* itemName) {
    QMenu* menu = window.findChild<QMenu*>(menuName);
    QAction* item = window.findChild<QAction*>(itemName);
    ASSERT_NE(menu, nullptr) << menuName;
    ASSERT_NE(item, nullptr) << itemName;
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); })) << menuName << " did not open";
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    PumpUntil([&] { return !menu->isVisible(); });
}
