// The built-in chart layouts: bars of the finished tickets per service, per counter number
// or per hour of issue, on one page. The chart lives in a scene of its own with a fixed
// geometry, so it paints the same on the screen, a printer and a PDF file, shown or not.
#pragma once

#include "ticket/ui/reportlayout.h"

#include <memory>
#include <vector>

class QGraphicsScene;

namespace hall {

enum class ChartBy {
    Service,
    Counter,
    Time,
};

class ChartLayout final : public ReportLayout
{
public:
    ChartLayout(QString templateName, QString heading, ChartBy by, const UniVniTable &uniVni);
    ~ChartLayout() override;

    struct Bar
    {
        QString label;
        qint64 quantity = 0;
    };
    // The chart is a graphics scene of the window's thread: painted there only.
    bool PaintsOnAnyThread() const override { return false; }

    // The bars of the last Prepare, in the order drawn.
    const std::vector<Bar> &Bars() const { return m_bars; }

private:
    int LayOut(const QRectF &body) override;
    void PaintBody(QPainter &painter, int page, const QRectF &body) const override;
    void CollectBars();

    ChartBy m_by;
    std::vector<Bar> m_bars;
    qint64 m_total = 0;
    std::unique_ptr<QGraphicsScene> m_scene;
    QRectF m_chartArea;
};

} // namespace hall
