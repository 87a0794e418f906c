#include "ui/controls/AlignLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget* child(QWidget* parent, int width, int height)
{
    auto* w = new QWidget(parent);
    w->resize(width, height);
    return w;
}

TEST(AlignLayoutTest, SidesStackInOrderAndTheClientTakesTheRest)
{
    QWidget form;
    form.resize(400, 300);
    QWidget* toolbar = child(&form, 10, 30);
    QWidget* status = child(&form, 10, 20);
    QWidget* tree = child(&form, 100, 10);
    QWidget* inspector = child(&form, 80, 10);
    QWidget* secondTop = child(&form, 10, 15);
    QWidget* surface = child(&form, 10, 10);
    QWidget* free = child(&form, 33, 44);
    free->move(5, 6);
    SetAlign(toolbar, alTop);
    SetAlign(status, alBottom);
    SetAlign(tree, alLeft);
    SetAlign(inspector, alRight);
    SetAlign(secondTop, alTop);
    SetAlign(surface, alClient);
    form.show();

    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(secondTop->geometry(), QRect(0, 30, 400, 15));
    EXPECT_EQ(status->geometry(), QRect(0, 280, 400, 20));
    EXPECT_EQ(tree->geometry(), QRect(0, 45, 100, 235));
    EXPECT_EQ(inspector->geometry(), QRect(320, 45, 80, 235));
    EXPECT_EQ(surface->geometry(), QRect(100, 45, 220, 235));
    EXPECT_EQ(free->geometry(), QRect(5, 6, 33, 44));
    EXPECT_EQ(AlignOf(inspector), alRight);
    EXPECT_EQ(AlignOf(free), alNone);

    // A hidden control leaves the flow; a resized one keeps its new size.
    toolbar->hide();
    inspector->resize(120, 10);
    RealignControls(&form);
    EXPECT_EQ(secondTop->geometry(), QRect(0, 0, 400, 15));
    EXPECT_EQ(inspector->geometry(), QRect(280, 15, 120, 265));
    EXPECT_EQ(surface->geometry(), QRect(100, 15, 180, 265));

    form.resize(300, 200);
    RealignControls(&form);
    EXPECT_EQ(status->geometry(), QRect(0, 180, 300, 20));
    EXPECT_EQ(surface->geometry(), QRect(100, 15, 80, 165));

    // Moving a control to another side puts it at the end of that stack.
    SetAlign(tree, alTop);
    EXPECT_EQ(tree->geometry(), QRect(0, 15, 300, 165));
    SetAlign(tree, alNone);
    EXPECT_EQ(AlignOf(tree), alNone);
}

TEST(AlignLayoutTest, ControlsLargerThanTheParentKeepTheirSizeAndTheClientGetsNothing)
{
    QWidget form;
    form.resize(100, 100);
    QWidget* top = child(&form, 10, 80);
    QWidget* bottom = child(&form, 10, 60);
    QWidget* client = child(&form, 10, 10);
    SetAlign(top, alTop);
    SetAlign(bottom, alBottom);
    SetAlign(client, alClient);
    form.show();
    EXPECT_EQ(top->height(), 80);
    EXPECT_EQ(bottom->height(), 60);
    EXPECT_EQ(client->height(), 0);
}


} // namespace
