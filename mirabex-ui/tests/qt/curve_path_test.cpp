// The curves' own reader of path data: what it draws is what Qt's PathSvg would have drawn.
#include <QPainterPath>

#include <QTransform>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../interface/widgets/curve_shape.h"
#include "../../interface/widgets/path_grammar.h"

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
        // Digits are ASCII ones: another script's digit ends the number, and is a fault.
        {"M 0 0 L 5 1\u06652", {{0, 0}, {5, 1}}},
        {"", {}},
        // After a close the current point is the subpath's start: a relative command goes from
        // there (the painter path starts the next subpath at the same place).
        {"M 10 10 L 20 10 L 20 20 Z l 5 5", {{10, 10}, {20, 10}, {20, 20}, {10, 10}, {10, 10}, {15, 15}}},
        {"M 10 10 L 20 10 Z m 5 5 l 1 0", {{10, 10}, {20, 10}, {10, 10}, {15, 15}, {16, 15}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(points(path_from_data(QString::fromUtf8(c.data))), c.expected) << c.data;
    }
}

TEST(CurvePathData, ReadsCurvesAndClosesSubpaths) {
    const QPainterPath curves = path_from_data(QStringLiteral("M 0 0 C 10 0 20 10 30 10 S 50 20 60 20 Q 70 0 80 0 Z"));
    EXPECT_EQ(curves.elementCount(), 1 + 3 + 3 + 3 + 1);
    // The smooth curve's first control point mirrors the last one of the curve before it.
    EXPECT_EQ(QPointF(curves.elementAt(4).x, curves.elementAt(4).y), QPointF(40, 10));
    EXPECT_EQ(curves.currentPosition(), QPointF(0, 0)) << "closed back to the start";

    // A smooth quadratic's control point mirrors the one before it, also when that one was itself
    // mirrored; after any other command it is the current point.
    QPainterPath smooth_after_smooth;
    smooth_after_smooth.quadTo(QPointF(10, 10), QPointF(20, 0));
    smooth_after_smooth.quadTo(QPointF(30, -10), QPointF(40, 0));
    smooth_after_smooth.quadTo(QPointF(50, 10), QPointF(60, 0));
    EXPECT_EQ(points(path_from_data(QStringLiteral("M 0 0 Q 10 10 20 0 T 40 0 t 20 0"))), points(smooth_after_smooth));
    QPainterPath smooth_after_line;
    smooth_after_line.lineTo(QPointF(10, 0));
    smooth_after_line.quadTo(QPointF(10, 0), QPointF(20, 10));
    EXPECT_EQ(points(path_from_data(QStringLiteral("M 0 0 L 10 0 T 20 10"))), points(smooth_after_line));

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

const QTransform kTransforms[] = {
    QTransform(),
    QTransform::fromScale(0.296, 0.41) * QTransform::fromTranslate(2, 2),
};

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
    // Moves and lines with plain decimal numbers, read directly into segments.
    const std::string cases[] = {
        minute,
        "M 0 50 L 500 25 L 1000 75",
        "M0,10 20,30 l 5 5",
        "m 10 10 l 10 0 10 10",
        "M 0 0 H 100 V 40 h -50 v -10",
        "M -0 +5 L -1.5 -2.25\t\n",
        // A move after a move replaces it; a trailing move draws nothing.
        "M 1 1 M 2 2 L 3 3 M 5 6",
        // A line to (about) the point it starts from is left out, but still moves a relative
        // command's origin.
        "M 5 5 L 5 5 L 6 6",
        "M 0 0 L 0.0000000000001 0 l 5 5",
        // Measured from the last point drawn, as the painter path measures: the first line is too
        // short to draw, the second is not, though it is as short from the point the first reached.
        "M 1000 0 L 1000.0000000009 0 L 1000.0000000018 0",
        "M 0 0",
        "  ",
    };
    for (const std::string& data : cases) {
        const QString text = QString::fromStdString(data);
        const CurveShape shape(text);
        EXPECT_TRUE(shape.read_directly()) << data;
        EXPECT_EQ(shape.empty(), path_from_data(text).isEmpty()) << data;
        for (const QTransform& to_box : kTransforms) {
            std::vector<QLineF> segments{QLineF(1, 2, 3, 4)};  // replaced, not added to
            shape.segments(to_box, segments);
            EXPECT_TRUE(same_segments(segments, painter_path_segments(text, to_box))) << data;
        }
    }
}

// Within a millionth of a pixel, where an arc's curves are written in other terms than the
// reader's.
bool near_segments(const std::vector<QLineF>& a, const std::vector<QLineF>& b) {
    if (a.size() != b.size()) return false;
    const auto near = [](QPointF p, QPointF q) { return std::abs(p.x() - q.x()) < 1e-6 && std::abs(p.y() - q.y()) < 1e-6; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!near(a[i].p1(), b[i].p1()) || !near(a[i].p2(), b[i].p2())) return false;
    }
    return true;
}

// Any other path data goes through the general reader and is flattened as Qt flattens it: the
// expected path is written here with the painter path's own calls.
TEST(CurveShape, StrokesOtherDataAsThePainterPathFlattensIt) {
    const auto lines = [](std::initializer_list<QPointF> at, bool from_origin = false) {
        QPainterPath path;
        for (auto p = at.begin(); p != at.end(); ++p) {
            if (p == at.begin() && !from_origin) path.moveTo(*p);
            else path.lineTo(*p);
        }
        return path;
    };
    QPainterPath curves(QPointF(0, 0));
    curves.cubicTo(QPointF(10, 0), QPointF(20, 10), QPointF(30, 10));
    curves.cubicTo(QPointF(40, 10), QPointF(50, 20), QPointF(60, 20));
    curves.quadTo(QPointF(70, 0), QPointF(80, 0));
    curves.closeSubpath();
    QPainterPath arc(QPointF(0, 50));
    arc.arcTo(QRectF(0, 0, 100, 100), 180, -180);  // through the top
    const struct {
        const char* data;
        QPainterPath expected;
    } cases[] = {
        {"M 1e2 5.5 L -2.5E1 .5 L 1. 4", lines({{100, 5.5}, {-25, 0.5}, {1, 4}})},
        {"M 0 0 C 10 0 20 10 30 10 S 50 20 60 20 Q 70 0 80 0 Z", curves},
        {"M 0 50 A 50 50 0 0 1 100 50", arc},
        // What comes before a fault is drawn.
        {"M 0 0 L 10 10 L 20", lines({{0, 0}, {10, 10}})},
        {"M 0 0 L 10 10 X 5 5", lines({{0, 0}, {10, 10}})},
        // Without a first move, from the origin as a painter path starts.
        {"L 5 5 L 10 0", lines({{5, 5}, {10, 0}}, true)},
        // More digits than the direct reader takes.
        {"M 1234567890123456 0 L 0 0", lines({{1234567890123456, 0}, {0, 0}})},
    };
    for (const auto& c : cases) {
        const CurveShape shape(QString::fromLatin1(c.data));
        EXPECT_FALSE(shape.read_directly()) << c.data;
        EXPECT_FALSE(shape.empty()) << c.data;
        for (const QTransform& to_box : kTransforms) {
            std::vector<QLineF> expected;
            for (const QPolygonF& part : c.expected.toSubpathPolygons(to_box)) {
                for (qsizetype i = 1; i < part.size(); ++i) expected.emplace_back(part[i - 1], part[i]);
            }
            ASSERT_FALSE(expected.empty()) << c.data;
            std::vector<QLineF> segments{QLineF(1, 2, 3, 4)};
            shape.segments(to_box, segments);
            EXPECT_TRUE(near_segments(segments, expected)) << c.data << ": " << segments.size() << " segments";
        }
    }
}

}  // namespace
