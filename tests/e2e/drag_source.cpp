// A second X client for the end-to-end scripts: a small window that starts a drag of the files
// named on its command line when the left button is pressed in it, as a file manager does.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {
        setWindowTitle("Drag Source");
        resize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int k = 1; k < argc; ++k) {
        urls.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[k])));
    }
    DragSource window(urls);
    window.move(0, 0);
    window.show();
    return application.exec();
}
