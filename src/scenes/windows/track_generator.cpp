/*
 * Edits a closed track of numbered points, each with an X and a Y value from 0 to 255 on the pad,
 * and writes it into the chase. The pad turns mouse positions into values and changes the same
 * path as the window's buttons do. Edits of points end in pathChanged(), which refreshes the label
 * and the pad and, with "Scene On" ticked, also puts the path into the scene. Edits that can
 * change the number of points must rebuild the scene list before they select one. Showing the
 * window loads the path from the chase; "Apply" and "OK" write it back.
 */
#include "scenes/windows/track_generator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dmx/windows/channel_selection_dialog.h"
#include "platform/user_messages.h"

namespace tarvolin {
namespace {

constexpr int kValues = 256;
// A point's circle is 10 values across, its centre on the point's value.
constexpr double kPointRadius = 5.0;
// One value more than the radius leaves room for the outline of a circle that stands on value 0 or
// 255.
constexpr double kMargin = kPointRadius + 1.0;

const QColor kSelectedPoint(120, 150, 220);
const QColor kOtherPoint(200, 211, 250);

QString formatTime(const char* format, float seconds) {
    char text[32];
    // snprintf here and atof in typedTime() follow the same C locale, so a time shown in the field
    // can be read back.
    std::snprintf(text, sizeof text, format, static_cast<double>(seconds));
    return QString::fromLatin1(text);
}

}  // namespace

// --- The pad ------------------------------------------------------------------------------------

TrackPad::TrackPad(TrackGenerator& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, Qt sends moves only while a button is held, which is all a drag needs.
    setMouseTracking(false);
}

QSize TrackPad::sizeHint() const {
    // A value per pixel at the user's font size, as the pad was designed for an 11-pixel font.
    const int side = static_cast<int>(
        std::ceil((kValues + 2 * kMargin) * std::max(1.0, fontMetrics().height() / 14.0)));
    return {side, side};
}

QSize TrackPad::minimumSizeHint() const {
    const int side = static_cast<int>(kValues * 0.75);
    return {side, side};
}

double TrackPad::scale() const {
    // Pixels per value, taken from the shorter side so that the pad stays square. 256 values are
    // 255 steps apart, and the margins add 12: a side of 534 pixels gives 534 / 267 = 2.
    return std::min(width(), height()) / (kValues - 1 + 2 * kMargin);
}

QPointF TrackPad::origin() const {
    const double side = (kValues - 1 + 2 * kMargin) * scale();
    // Centres the square and steps in by the margin, to where value 0, 0 lies. For a widget of 634
    // by 534 that is x = 50 + 12 = 62 and y = 12.
    return {(width() - side) / 2 + kMargin * scale(), (height() - side) / 2 + kMargin * scale()};
}

QPointF TrackPad::toWidget(int x, int y) const {
    const QPointF o = origin();
    return {o.x() + x * scale(), o.y() + y * scale()};
}

QPoint TrackPad::toValue(QPointF position) const {
    const QPointF o = origin();
    const double s = scale();
    // The inverse of toWidget(), rounded to the nearest value: with the origin at 12 and scale 2,
    // position 210 gives 99. Positions outside the pad are clamped, so a drag beyond the border
    // stays at 0 or 255.
    const int x = static_cast<int>(std::lround((position.x() - o.x()) / s));
    const int y = static_cast<int>(std::lround((position.y() - o.y()) / s));
    return {std::clamp(x, 0, kValues - 1), std::clamp(y, 0, kValues - 1)};
}

int TrackPad::pointAt(QPointF position) const {
    const TrackPath& path = owner_.path();
    // Must be the radius paintEvent() draws with, or visible circles could not be hit at their
    // rim. At scale 1 and a font height of 20 it is 12, not 5.
    const double r = std::max(kPointRadius * scale(), fontMetrics().height() * 0.6);
    // The last drawn point lies on top, so it is hit first.
    for (int i = path.count() - 1; i >= 0; --i) {
        const QPointF c = toWidget(path.point(i).x, path.point(i).y);
        if (std::hypot(position.x() - c.x(), position.y() - c.y()) <= r)
            return i;
    }
    return -1;
}

void TrackPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TrackPath& path = owner_.path();
    const double s = scale();

    // Y grows downwards as in the widget, so value 0, 0 is the top left corner and the "Up" button
    // lowers y.
    const QPointF topLeft = toWidget(0, 0);
    const QPointF bottomRight = toWidget(kValues - 1, kValues - 1);
    painter.fillRect(QRectF(topLeft, bottomRight), palette().base());
    painter.setPen(QPen(palette().text().color(), 1));
    painter.drawRect(QRectF(topLeft, bottomRight));
    painter.setPen(QPen(palette().mid().color(), 1));
    const QPointF centre = toWidget(TrackPath::kCentre, TrackPath::kCentre);
    painter.drawLine(QPointF(topLeft.x(), centre.y()), QPointF(bottomRight.x(), centre.y()));
    painter.drawLine(QPointF(centre.x(), topLeft.y()), QPointF(centre.x(), bottomRight.y()));

    // The closed path through the centres, from the last point back to the first.
    QPainterPath line;
    for (int i = 0; i < path.count(); ++i) {
        const QPointF c = toWidget(path.point(i).x, path.point(i).y);
        if (i == 0)
            line.moveTo(c);
        else
            line.lineTo(c);
    }
    line.closeSubpath();
    painter.setPen(QPen(palette().text().color(), 1));
    painter.drawPath(line);

    // The circles keep their numbers readable on a small pad.
    const double r = std::max(kPointRadius * s, fontMetrics().height() * 0.6);
    QFont font = painter.font();
    // The number follows the circle: a radius of 12 gives 13 pixels. The lower limit keeps the
    // size valid, since Qt takes only pixel sizes above zero.
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(r * 1.1))));
    painter.setFont(font);
    for (int i = 0; i < path.count(); ++i) {
        const QPointF c = toWidget(path.point(i).x, path.point(i).y);
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(i == path.selected() ? kSelectedPoint : kOtherPoint);
        painter.drawEllipse(circle);
        painter.drawText(circle, Qt::AlignCenter, QString::number(i));
    }
}

void TrackPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = pointAt(event->position());
    const QPoint value = toValue(event->position());
    // A press on a circle selects that point without moving it. A press beside the circles brings
    // the selected point there, except with "Get All" ticked, when it just starts a drag of the
    // whole track.
    if (hit >= 0) {
        owner_.selectPoint(hit);
    } else if (!owner_.getAll()) {
        TrackPath& path = owner_.path();
        path.setPoint(path.selected(), value.x(), value.y());
    }
    dragging_ = true;
    lastValue_ = value;
    // selectPoint() has already done this after a hit; the other cases still need it.
    owner_.pathChanged();
}

void TrackPad::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    const QPoint value = toValue(event->position());
    TrackPath& path = owner_.path();
    // The whole track moves by the difference to the last event, so from x = 100 to x = 103 it is
    // asked to move by 3. A single point instead takes the cursor's value itself.
    if (owner_.getAll())
        path.move(value.x() - lastValue_.x(), value.y() - lastValue_.y(), true);
    else
        path.setPoint(path.selected(), value.x(), value.y());
    lastValue_ = value;
    owner_.pathChanged();
}

void TrackPad::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves a drag with the left one running.
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

// --- The window ---------------------------------------------------------------------------------

TrackGenerator::TrackGenerator(SceneData& scene, ChaseData& chase, AxisChannelSets& axis,
                               QWidget* parent, std::uint32_t seed)
    : QDialog(parent), scene_(scene), chase_(chase), axis_(axis), random_(seed) {
    // No track is read here: showEvent() does that, so each opening starts from the chase as it is
    // then.
    setWindowTitle(QStringLiteral("Track Generator"));
    buildControls();
}

QPushButton& TrackGenerator::button(const QString& text) {
    // Captions are compared without their shortcut marks, so "Insert" finds "&Insert". The text is
    // copied first because remove() changes the string it is called on.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (QString(b->text()).remove(QLatin1Char('&')) == text)
            return *b;
    std::abort();  // a caption that does not exist is a programming error
}

void TrackGenerator::buildControls() {
    auto makeButton = [this](const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        // Push buttons in a QDialog are auto-default, so Enter in the time field would click one
        // of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto makeBox = [this](const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        // Inversion and "Scene On" take effect at once this way. pathChanged() uses the label, the
        // pad and several boxes, so none of these boxes may be toggled before all of them exist.
        connect(box, &QCheckBox::toggled, this, [this] { pathChanged(); });
        return box;
    };

    pad_ = new TrackPad(*this, this);
    label_ = new QLabel(QStringLiteral("X=0  Y=0"), this);

    auto* points = new QGridLayout;
    points->addWidget(makeButton("&Insert",
                                 [this] {
                                     // The new point gets the time that stands in the field. The
                                     // list needs its new row before selectPoint() sets the
                                     // current index to it.
                                     path_.insertAfterSelected(typedTime());
                                     rebuildSceneList();
                                     selectPoint(path_.selected());
                                 }),
                      0, 0);
    points->addWidget(makeButton("&Remove",
                                 [this] {
                                     path_.removeSelected();
                                     rebuildSceneList();
                                     // Selects the point the path has chosen itself, to bring the
                                     // time field, label and pad in line with it.
                                     selectPoint(path_.selected());
                                 }),
                      0, 1);
    shape_ = new QComboBox(this);
    // Rows are added in the order of the enum's values, so "Set Path" can cast the row number
    // straight back to a shape.
    for (int i = 0; i < kTrackShapeCount; ++i)
        shape_->addItem(QString::fromLatin1(trackShapeName(static_cast<TrackShape>(i))));
    shape_->setCurrentIndex(static_cast<int>(TrackShape::Circle));
    points->addWidget(makeButton("Set &Path",
                                 [this] {
                                     path_.applyShape(
                                         static_cast<TrackShape>(shape_->currentIndex()), getAll(),
                                         random_);
                                     rebuildSceneList();
                                     selectPoint(path_.selected());
                                 }),
                      1, 0);
    points->addWidget(shape_, 1, 1);

    auto* axes = new QGridLayout;
    axes->addWidget(new QLabel(QStringLiteral("Select \nDMX Channels:"), this), 0, 0, 2, 1);
    axes->addWidget(
        makeButton("Axis &X", [this] { SelectChannels(axis_.axisX, axis_.axisY, this); }), 0, 1);
    axes->addWidget(
        makeButton("Axis &Y", [this] { SelectChannels(axis_.axisY, axis_.axisX, this); }), 1, 1);
    // The same caption twice, each with a letter of its own.
    invertX_ = makeBox("i&nv");
    invertY_ = makeBox("in&v");
    axes->addWidget(invertX_, 0, 2);
    axes->addWidget(invertY_, 1, 2);

    auto* timing = new QFormLayout;
    time_ = new QLineEdit(this);
    // textEdited comes from typing and not from setText(). Showing a time therefore never writes
    // its rounded text back: 0.333 shows as 0.33 but stays 0.333 in the path.
    connect(time_, &QLineEdit::textEdited, this, [this] { path_.setSelectedTime(typedTime()); });
    sceneList_ = new QComboBox(this);
    // activated is sent for the user's choice alone, so the calls to setCurrentIndex() in this
    // class do not lead back into selectPoint().
    connect(sceneList_, &QComboBox::activated, this, [this](int index) { selectPoint(index); });
    // The form's labels have their fields as buddies.
    timing->addRow(QStringLiteral("&Time:"), time_);
    timing->addRow(QStringLiteral("A&ctual Scene:"), sceneList_);

    plusTen_ = makeBox("+10");
    getAll_ = makeBox("G&et All");
    // Each arrow button keeps its own copy of this lambda, since the local one ends with the
    // function. With "+10" ticked, "Up" asks for a move of y by -10.
    auto step = [this](int dx, int dy) {
        const int by = coarse() ? 10 : 1;
        path_.move(dx * by, dy * by, getAll());
        pathChanged();
    };
    auto* moves = new QGridLayout;
    moves->addWidget(makeButton("&Up", [step] { step(0, -1); }), 0, 1);
    moves->addWidget(makeButton("&Left", [step] { step(-1, 0); }), 1, 0);
    moves->addWidget(makeButton("Ri&ght", [step] { step(1, 0); }), 1, 2);
    moves->addWidget(makeButton("&Down", [step] { step(0, 1); }), 2, 1);
    moves->addWidget(plusTen_, 0, 0);
    moves->addWidget(getAll_, 0, 2);

    sceneOn_ = makeBox("&Scene On");
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(makeButton("Si&ze In", [this] {
        path_.resize(true, coarse());
        pathChanged();
    }));
    sizes->addWidget(makeButton("Size &Out", [this] {
        path_.resize(false, coarse());
        pathChanged();
    }));

    // Made without makeBox() because they count only when the track is written; ticking them here
    // must not reach pathChanged().
    mixScene_ = new QCheckBox(QStringLiteral("&Mix with actual Scene"), this);
    mixChase_ = new QCheckBox(QStringLiteral("Mix &with actual Chase"), this);
    mixScene_->setChecked(true);
    mixChase_->setChecked(true);
    auto* finish = new QHBoxLayout;
    finish->addStretch();
    // "Apply" leaves the window open whatever the answer, while "OK" goes through accept(), which
    // closes it after a write.
    finish->addWidget(makeButton("&Apply", [this] { writeTrack(); }));
    QPushButton* ok = makeButton("OK", [this] { accept(); });
    finish->addWidget(ok);

    auto* side = new QVBoxLayout;
    side->addLayout(points);
    side->addLayout(axes);
    side->addLayout(timing);
    side->addLayout(moves);
    side->addWidget(sceneOn_);
    side->addLayout(sizes);
    side->addWidget(mixScene_);
    side->addWidget(mixChase_);
    side->addStretch();

    auto* padColumn = new QVBoxLayout;
    padColumn->addWidget(pad_, 1);
    padColumn->addWidget(label_);

    auto* top = new QHBoxLayout;
    top->addLayout(padColumn, 1);
    top->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(finish);
}

bool TrackGenerator::getAll() const {
    return getAll_->isChecked();
}
bool TrackGenerator::coarse() const {
    return plusTen_->isChecked();
}

float TrackGenerator::typedTime() const {
    // atof reads as far as it can: "3s" gives 3, an empty field or plain words give 0. Negative
    // input becomes 0 as well.
    const double t = std::atof(time_->text().toStdString().c_str());
    return t > 0 ? static_cast<float>(t) : 0.0f;
}

void TrackGenerator::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading then would throw away edits not yet written.
    if (!event->spontaneous())
        loadTrack();
}

void TrackGenerator::loadTrack() {
    // The list and the time field are filled from the path, so it must be loaded first. If "Scene
    // On" is still ticked from an earlier opening, the closing pathChanged() puts the loaded track
    // into the scene at once.
    path_.load(chase_, axis_);
    rebuildSceneList();
    showSelectedTime("%3.2f");
    pathChanged();
}

void TrackGenerator::rebuildSceneList() {
    sceneList_->clear();
    for (int i = 0; i < path_.count(); ++i)
        sceneList_->addItem(QString::number(i));
    sceneList_->setCurrentIndex(path_.selected());
}

void TrackGenerator::showSelectedTime(const char* format) {
    time_->setText(formatTime(format, path_.time(path_.selected())));
    sceneList_->setCurrentIndex(path_.selected());
}

void TrackGenerator::selectPoint(int index) {
    // The path must change its selection first, because showSelectedTime() reads the index and the
    // time from there.
    path_.select(index);
    showSelectedTime("%4.2f");
    pathChanged();
}

void TrackGenerator::pathChanged() {
    label_->setText(
        QString::fromStdString(path_.label(invertX_->isChecked(), invertY_->isChecked())));
    if (sceneOn_->isChecked()) {
        // The scene gets its values before the signal goes out, so listeners find the new ones.
        path_.applyToScene(scene_, axis_, invertX_->isChecked(), invertY_->isChecked());
        emit sceneChanged();
    }
    pad_->update();
}

bool TrackGenerator::writeTrack() {
    // The question appears only when the axes are not set. Any answer but Yes writes nothing, and
    // the false result keeps "OK" from closing the window.
    if (!TrackPath::axesSet(axis_) &&
        userMessages().show("Axis X/Y not set! Track will be lost! Continue?", "Warning",
                            MessageIcon::Warning, MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    path_.writeInto(chase_, scene_, axis_,
                    {.mixWithScene = mixScene_->isChecked(),
                     .mixWithChase = mixChase_->isChecked(),
                     .invertX = invertX_->isChecked(),
                     .invertY = invertY_->isChecked()});
    emit trackWritten();
    return true;
}

void TrackGenerator::accept() {
    // Closing by Escape takes QDialog's reject path instead and so writes no track.
    if (writeTrack())
        QDialog::accept();
}

}  // namespace tarvolin
