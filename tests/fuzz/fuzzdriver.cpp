// Runs a fuzz target without libFuzzer (any compiler, also the sanitized build): every input of the
// target's corpus once, then mutations of them for a bounded number of runs and seconds, from a fixed
// seed so a failure repeats. A failing input is written to the working folder before the target runs it
// (last-input.bin), so it can be added to the corpus once the fault is mended.
//
//   fuzz_<target> CORPUS_DIR [runs=20000] [seconds=20] [seed=1]

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr qsizetype kMaxInput = 8192;

// Pieces that the readers treat specially: line breaks, quotes, brackets, keywords, long digit runs.
const char* const kDictionary[] = {
    "\r\n", "\r", "\n", "\t", "'", "''", "\"", "(", ")", "((((", "))))", ",", ";", "||", "--", "/*", "*/",
    ":P1", ":X", "?", "SELECT ", " FROM ", " WHERE ", "ROWNUM <= ", " BEGIN ", " END;", "DECODE(", "NVL(",
    "TO_DATE(", "SYSDATE", "DUAL", "NEXTVAL", "9999999999999999999", "-9223372036854775808", "1e308",
    "31/12/9999", "00/00/0000", "ENTRE", "DENTRO", "CONTENDO", "NULO", "IGUAL", "OU", "E", "\xEF\xBB\xBF",
    "\xFF\xFE", "\xFE\xFF", "\xC3\xA7", "\xC3", "\x80", "\0"};

void run(const QByteArray& input)
{
    QFile last(QStringLiteral("last-input.bin"));
    if (last.open(QIODevice::WriteOnly | QIODevice::Truncate))
        last.write(input);
    last.close();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

QByteArray mutate(QByteArray in, const std::vector<QByteArray>& corpus, std::mt19937_64& rng)
{
    auto pick = [&rng](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % uint64_t(n)); };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 7) {
        case 0:   // flip a bit
            if (!in.isEmpty()) {
                const qsizetype at = pick(in.size());
                in[at] = char(in[at] ^ (1 << (rng() % 8)));
            }
            break;
        case 1:   // set a byte
            if (!in.isEmpty())
                in[pick(in.size())] = char(rng() % 256);
            break;
        case 2:   // remove a range
            if (!in.isEmpty()) {
                const qsizetype at = pick(in.size());
                in.remove(at, 1 + pick(qMin<qsizetype>(16, in.size() - at)));
            }
            break;
        case 3: {   // repeat a range
            if (in.isEmpty())
                break;
            const qsizetype at = pick(in.size());
            const QByteArray piece = in.mid(at, 1 + pick(32));
            in.insert(pick(in.size() + 1), piece.repeated(1 + int(rng() % 8)));
            break;
        }
        case 4: {   // insert a dictionary piece
            const char* word = kDictionary[rng() % (sizeof kDictionary / sizeof *kDictionary)];
            in.insert(pick(in.size() + 1), word[0] ? QByteArray(word) : QByteArray(1, '\0'));
            break;
        }
        case 5: {   // splice with another input
            const QByteArray& other = corpus[size_t(rng() % corpus.size())];
            in = in.left(pick(in.size() + 1)) + other.mid(pick(other.size()));
            break;
        }
        default:   // a digit run (numbers at and past every limit)
            in.insert(pick(in.size() + 1), QByteArray(1 + int(rng() % 24), char('0' + rng() % 10)));
        }
    }
    return in.left(kMaxInput);
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [runs] [seconds] [seed]\n", argv[0]);
        return 2;
    }
    const long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
    const long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 20;
    std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);

    std::vector<QByteArray> corpus;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            corpus.push_back(f.readAll());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[1]);
        return 2;
    }
    for (const QByteArray& input : corpus)
        run(input);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; done < runs && std::chrono::steady_clock::now() < end; ++done)
        run(mutate(corpus[size_t(rng() % corpus.size())], corpus, rng));
    std::printf("%zu corpus inputs and %ld mutations run\n", corpus.size(), done);
    QFile::remove(QStringLiteral("last-input.bin"));
    return 0;
}
