/*
 * Draws the program's icon in code at seven sizes from 16 to 128 pixels. Each is a pale face with
 * a dark rim, a crown and two hands, and the QIcon picks the drawn size that best fits each
 * request.
 */
#include "appicon.h"

#include <QPainter>
#include <QPixmap>

namespace korvitan {

namespace {

// Every coordinate and pen width is a fraction of size, so each size draws the same shape.
QPixmap drawFace(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), s / 12));
    p.setBrush(QColor(0xff, 0xf4, 0xc2));
    p.drawEllipse(QRectF(s * 0.1, s * 0.16, s * 0.8, s * 0.8));
    p.drawLine(QPointF(s * 0.5, s * 0.16), QPointF(s * 0.5, s * 0.04));  // the crown
    p.setPen(QPen(QColor(0xb0, 0x30, 0x20), s / 12, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(s * 0.5, s * 0.56);
    p.drawLine(centre, QPointF(s * 0.5, s * 0.3));
    p.drawLine(centre, QPointF(s * 0.7, s * 0.62));
    return pixmap;
}

}  // namespace

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(drawFace(size));
    return icon;
}

}  // namespace korvitan
