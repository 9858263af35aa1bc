// The floor of the real-display benchmark: a full-screen raster window that
// draws a full-screen picture, scaled as the design surface is, once per key
// press (each press another picture). What a key costs from the X server to a
// changed screen when a program does no work of its own.

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

class FloorWindow : public QRasterWindow
{
public:
    FloorWindow()
    {
        for (int i = 0; i < 2; ++i) {
            m_pictures[i] = QImage(1920, 1080, QImage::Format_RGB32);
            QPainter p(&m_pictures[i]);
            QLinearGradient g(0, 0, 1920, 1080);
            g.setColorAt(0, i ? Qt::darkBlue : Qt::darkGreen);
            g.setColorAt(1, i ? Qt::black : Qt::darkGray);
            p.fillRect(m_pictures[i].rect(), g);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        m_shown ^= 1;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), size()), m_pictures[m_shown]);
    }

private:
    QImage m_pictures[2];
    int m_shown = 0;
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    FloorWindow window;
    window.setTitle(QStringLiteral("Cinevue floor window"));
    window.setGeometry(window.screen()->geometry());
    window.show();
    window.requestActivate();
    return app.exec();
}
