// The curves' own reader of path data: what it draws is what Qt's PathSvg would have drawn.
#include <QPainterPath>

#include <QTransform>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../interface/widgets/path_data.h"

using mirabex::ui::qt::CurveShape;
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

// What the stroke used to draw: the painter path's subpaths, flattened through the transform.
std::vector<QLineF> painter_path_segments(const QString& text, const QTransform& to_box) {
    std::vector<QLineF> out;
    const QPainterPath path = path_from_data(text);
    if (path.isEmpty()) return out;
    for (const QPolygonF& part : path.toSubpathPolygons(to_box)) {
        for (qsizetype i = 1; i < part.size(); ++i) out.emplace_back(part[i - 1], part[i]);
    }
    return out;
}

// Exactly, where QLineF's own comparison is fuzzy.
bool same_segments(const std::vector<QLineF>& a, const std::vector<QLineF>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x1() != b[i].x1() || a[i].y1() != b[i].y1() || a[i].x2() != b[i].x2() || a[i].y2() != b[i].y2())
            return false;
    }
    return true;
}

TEST(CurveShape, StrokesTheSegmentsThePainterPathWouldHave) {
    // A minute of samples as the live metrics write them.
    std::string minute;
    for (int i = 0; i < 60; ++i) {
        minute += (i == 0 ? "M " : i == 30 ? " M " : " L ") + std::to_string(i * 1000 / 59) + "." +
                  std::to_string(i % 10) + " " + std::to_string((i * 37) % 101) + ".5";
    }
    const struct {
        std::string data;
        bool direct;
    } cases[] = {
        {minute, true},
        {"M 0 50 L 500 25 L 1000 75", true},
        {"M0,10 20,30 l 5 5", true},
        {"m 10 10 l 10 0 10 10", true},
        {"M 0 0 H 100 V 40 h -50 v -10", true},
        {"M -0 +5 L -1.5 -2.25\t\n", true},
        // A move after a move replaces it; a trailing move draws nothing.
        {"M 1 1 M 2 2 L 3 3 M 5 6", true},
        // A line to (about) the point it starts from is left out, but still moves a relative
        // command's origin.
        {"M 5 5 L 5 5 L 6 6", true},
        {"M 0 0 L 0.0000000000001 0 l 5 5", true},
        {"M 0 0", true},
        {"  ", true},
        // Read by the general reader.
        {"M 1e2 5.5 L -2.5E1 .5 L 1. 4", false},
        {"M 0 0 C 10 0 20 10 30 10 S 50 20 60 20 Q 70 0 80 0 Z", false},
        {"M 0 50 A 50 50 0 0 1 100 50", false},
        {"M 0 0 L 10 10 L 20", false},
        {"M 0 0 L 10 10 X 5 5", false},
        {"L 5 5 L 10 0", false},
        {"M 1234567890123456 0 L 0 0", false},
    };
    const QTransform transforms[] = {
        QTransform(),
        QTransform::fromScale(0.296, 0.41) * QTransform::fromTranslate(2, 2),
    };
    for (const auto& c : cases) {
        const QString text = QString::fromStdString(c.data);
        const CurveShape shape(text);
        EXPECT_EQ(shape.read_directly(), c.direct) << c.data;
        EXPECT_EQ(shape.empty(), path_from_data(text).isEmpty()) << c.data;
        for (const QTransform& to_box : transforms) {
            std::vector<QLineF> segments{QLineF(1, 2, 3, 4)};  // replaced, not added to
            shape.segments(to_box, segments);
            EXPECT_TRUE(same_segments(segments, painter_path_segments(text, to_box))) << c.data;
        }
    }
}

}  // namespace
