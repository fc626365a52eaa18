// Bar charts through Qt Charts, drawn from a scene with an explicit geometry.
#include "ticket/ui/chartlayouts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace hall {

namespace {

// The scene is drawn at this many layout units per scene pixel: its fonts then print at
// about the size of the tables' text.
constexpr double kUnitsPerScenePixel = 2.4;
constexpr double kTotalHeight = 60;
// More bars than this turn their labels aslant so that they do not overlap.
constexpr int kUprightLabels = 12;

// The step between the count axis's ticks: 1, 2 or 5 times a power of ten, so that ticks
// fall on whole numbers and there are at most about ten of them.
qint64 TickStep(qint64 highest)
{
    constexpr qint64 kMaxTicks = 10;
    qint64 power = 1;
    for (;;) {
        for (const qint64 factor : {1, 2, 5}) {
            if (highest / (factor * power) < kMaxTicks)
                return factor * power;
        }
        power *= 10;
    }
}

QFont ChartFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

ChartLayout::ChartLayout(QString templateName, QString heading, ChartBy by,
                         const UniVniTable &uniVni)
    : ReportLayout(std::move(templateName), std::move(heading), uniVni), m_by(by)
{
}

ChartLayout::~ChartLayout() = default;

void ChartLayout::CollectBars()
{
    m_bars.clear();
    m_total = 0;
    const ReportRows &rows = Rows();
    const int quantity = rows.Column(QStringLiteral("Quantity"));
    if (m_by == ChartBy::Time) {
        // Every hour from the first to the last with tickets, the quiet ones as zero.
        std::array<qint64, 24> hours{};
        int first = 24;
        int last = -1;
        const int hour = rows.Column(QStringLiteral("mHour"));
        for (const QVariantList &v : rows.rows) {
            const int h = v.value(hour).toInt();
            if (h < 0 || h > 23)
                continue;
            hours[h] += v.value(quantity).toLongLong();
            first = std::min(first, h);
            last = std::max(last, h);
        }
        for (int h = first; h <= last; ++h)
            m_bars.push_back({QStringLiteral("%1h").arg(h), hours[h]});
    } else {
        const bool service = m_by == ChartBy::Service;
        const int name = rows.Column(service ? QStringLiteral("q_Name") : QStringLiteral("d_name"));
        const int number = rows.Column(QStringLiteral("d_Number"));
        const int id =
            rows.Column(service ? QStringLiteral("ServiceId") : QStringLiteral("DisplayId"));
        QSet<QString> labels;
        for (const QVariantList &v : rows.rows) {
            QString label = service ? NameText(v.value(name))
                                    : QStringLiteral("Quầy %1").arg(v.value(number).toLongLong());
            // Two services of one name stay two bars: a category axis keeps one of each.
            if (label.isEmpty() || labels.contains(label))
                label += QStringLiteral(" #%1").arg(v.value(id).toLongLong());
            labels.insert(label);
            m_bars.push_back({label, v.value(quantity).toLongLong()});
        }
    }
    for (const Bar &bar : m_bars)
        m_total += bar.quantity;
}

int ChartLayout::LayOut(const QRectF &body)
{
    CollectBars();
    m_chartArea = QRectF(body.left(), body.top(), body.width(), body.height() - kTotalHeight);

    m_scene = std::make_unique<QGraphicsScene>();
    auto *chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));

    auto *set = new QBarSet(QStringLiteral("Số phiếu"));
    set->setColor(QColor(0x3b, 0x6e, 0xa8));
    set->setBorderColor(QColor(0x23, 0x45, 0x70));
    set->setLabelColor(Qt::black);
    set->setLabelFont(ChartFont(13));
    QStringList categories;
    qint64 highest = 0;
    for (const Bar &bar : m_bars) {
        *set << double(bar.quantity);
        categories << bar.label;
        highest = std::max(highest, bar.quantity);
    }
    auto *series = new QBarSeries();
    series->append(set);
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(12);
    chart->addSeries(series);

    auto *axisX = new QBarCategoryAxis();
    axisX->append(categories);
    axisX->setLabelsFont(ChartFont(14));
    axisX->setTitleFont(ChartFont(15, true));
    axisX->setTitleText(m_by == ChartBy::Service   ? QStringLiteral("Dịch vụ")
                        : m_by == ChartBy::Counter ? QStringLiteral("Quầy")
                                                   : QStringLiteral("Giờ lấy số"));
    if (categories.size() > kUprightLabels)
        axisX->setLabelsAngle(-60);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);

    auto *axisY = new QValueAxis();
    const qint64 step = TickStep(highest);
    // Room above the highest bar for its label, and a tick on every step.
    const qint64 top = (highest + highest / 10 + step) / step * step;
    axisY->setRange(0, double(top));
    axisY->setTickCount(int(top / step) + 1);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setLabelsFont(ChartFont(14));
    axisY->setTitleFont(ChartFont(15, true));
    axisY->setTitleText(QStringLiteral("Số phiếu"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);

    m_scene->addItem(chart);
    const QRectF sceneRect(QPointF(0, 0), m_chartArea.size() / kUnitsPerScenePixel);
    chart->setGeometry(sceneRect);
    // Lay the chart out now: a report may be printed before any event is handled.
    if (chart->layout() != nullptr)
        chart->layout()->activate();
    m_scene->setSceneRect(sceneRect);
    return 1;
}

void ChartLayout::PaintBody(QPainter &painter, int page, const QRectF &body) const
{
    if (page != 0 || !m_scene)
        return;
    m_scene->render(&painter, m_chartArea, m_scene->sceneRect(), Qt::KeepAspectRatio);
    painter.setPen(Qt::black);
    painter.setFont(ReportFont(34, true));
    painter.drawText(QRectF(body.left(), body.bottom() - kTotalHeight, body.width(), kTotalHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Tổng cộng: %1 phiếu").arg(m_total));
}

} // namespace hall
