#pragma once

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

// An icon drawn from PNG files of known sizes, read again on every request and
// kept by no one: an icon that is drawn once (a window's frame takes its
// pictures when the window is shown) holds no picture for the rest of the
// run. Answers as an icon of the same pictures added to a QIcon would: the
// file of the smallest size that covers the request, else the largest,
// scaled down to fit; the other modes as the style draws them.
class PngIconEngine : public QIconEngine {
public:
    struct File {
        QString path;
        QSize size;
    };

    explicit PngIconEngine(QList<File> files);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    const File* bestFile(const QSize& size) const;

    QList<File> files_;
};
