// The curves' own reader of path data: what it draws is what Qt's PathSvg would have drawn.
#include <QPainterPath>

#include <gtest/gtest.h>

#include <vector>

#include "../../interface/widgets/path_data.h"

using mirabex::ui::qt::path_from_data;

namespace {

std::vector<QPointF> points(const QPainterPath& path) {
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) out.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return out;
}

TEST(CurvePathData, ReadsAbsoluteRelativeAndRepeatedCommands) {
    const struct {
        const char* data;
        std::vector<QPointF> expected;
    } cases[] = {
        {"M 0 50 L 500 25 L 1000 75", {{0, 50}, {500, 25}, {1000, 75}}},
        // Pairs after a move are lines; lower case is relative to the current point.
        {"M0,10 20,30 l 5 5", {{0, 10}, {20, 30}, {25, 35}}},
        {"m 10 10 l 10 0 10 10", {{10, 10}, {20, 10}, {30, 20}}},
        {"M 0 0 H 100 V 40 h -50 v -10", {{0, 0}, {100, 0}, {100, 40}, {50, 40}, {50, 30}}},
        {"M 1e2 5.5 L -2.5E1 .5", {{100, 5.5}, {-25, 0.5}}},
        // What follows a fault is not drawn.
        {"M 0 0 L 10 10 L 20", {{0, 0}, {10, 10}}},
        {"M 0 0 L 10 10 X 5 5", {{0, 0}, {10, 10}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(points(path_from_data(QString::fromLatin1(c.data))), c.expected) << c.data;
    }
}

TEST(CurvePathData, ReadsCurvesAndClosesSubpaths) {
    const QPainterPath curves = path_from_data(QStringLiteral("M 0 0 C 10 0 20 10 30 10 S 50 20 60 20 Q 70 0 80 0 Z"));
    EXPECT_EQ(curves.elementCount(), 1 + 3 + 3 + 3 + 1);
    // The smooth curve's first control point mirrors the last one of the curve before it.
    EXPECT_EQ(QPointF(curves.elementAt(4).x, curves.elementAt(4).y), QPointF(40, 10));
    EXPECT_EQ(curves.currentPosition(), QPointF(0, 0)) << "closed back to the start";
    const QPainterPath arc = path_from_data(QStringLiteral("M 0 50 A 50 50 0 0 1 100 50"));
    EXPECT_NEAR(arc.boundingRect().top(), 0, 0.5);
    EXPECT_EQ(arc.currentPosition(), QPointF(100, 50));
}

}  // namespace
