// Speed of component text on a large form: a page of a big report holds a
// few thousand objects. Builds a form with 5000 probes (strings, lists,
// collections, fonts, references), then times writing it as text, parsing
// the text, reading it into a new form, and the binary conversion both ways.
// Prints milliseconds per step and the size of the text.

#include "platform/streaming/ComponentResource.h"
#include "platform/streaming/ComponentText.h"
#include "platform/streaming/ComponentTextFormatter.h"
#include "platform/streaming/ComponentTextParser.h"
#include "tests/platform/streaming/StreamProbe.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double Millis(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    RegisterStreamProbes();
    constexpr int kProbes = 5000;
    TForm form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    TStreamProbe* previous = nullptr;
    for (int i = 0; i < kProbes; ++i) {
        auto* p = new TStreamProbe(&form);
        p->SetName(QStringLiteral("Probe%1").arg(i));
        p->SetCount(i);
        p->SetRatio(i / 7.0);
        p->SetCaption(QStringLiteral("Caption of probe %1 with a quote ' and a longer tail to pass sixty-four chars").arg(i));
        p->Lines()->SetStringList({QStringLiteral("SELECT * FROM Orders"), QStringLiteral("WHERE Id = :Id")});
        auto* item = static_cast<TProbeItem*>(p->Items()->Add());
        item->SetTitle(QStringLiteral("Item %1").arg(i));
        item->SetLink(previous);
        p->SetBuddy(previous);
        previous = p;
    }

    QString text;
    lm::ctext::ObjectNode tree;
    QByteArray binary;
    const double write = Millis([&] { text = ComponentToText(&form); });
    const double parse = Millis([&] { tree = lm::ctext::ParseComponentText(text); });
    const double format = Millis([&] { (void)lm::ctext::FormatComponentText(tree); });
    TForm copy(nullptr);
    const double read = Millis([&] { ReadComponentFromText(&copy, text); });
    const double toBinary = Millis([&] { binary = lm::ctext::EncodeComponentBinary(tree); });
    const double fromBinary = Millis([&] { (void)lm::ctext::DecodeComponentBinary(binary); });

    std::printf("component text of %d probes: %lld characters, %lld bytes binary\n", kProbes,
                (long long)text.size(), (long long)binary.size());
    std::printf("write component  %8.1f ms\n", write);
    std::printf("parse text       %8.1f ms\n", parse);
    std::printf("format tree      %8.1f ms\n", format);
    std::printf("read component   %8.1f ms\n", read);
    std::printf("tree to binary   %8.1f ms\n", toBinary);
    std::printf("binary to tree   %8.1f ms\n", fromBinary);
    return copy.ComponentCount() == kProbes ? 0 : 1;
}
