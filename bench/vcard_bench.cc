// The reading of a vCard file by itself, without the import around it.
//
// Usage: vcard_bench [cards]   (default 20000)
//
// Makes that many cards in memory, each of nine lines as the import bench's (3.0: N, FN,
// EMAIL, two TEL, ADR, NOTE), and as many again in the forms of older programs (2.1, a
// quoted-printable Latin-1 NOTE with a soft line break, a folded ADR, a bare TYPE, LF line
// ends), and times on each:
//   - CheckVCards, the import's first pass (the structure only, no card built);
//   - ReadVCards, every card read whole;
//   - ReadVCardSlices of 256 cards, as the import goes through the cards.
// Each time is the shortest of three rounds of CPU time. Output, one line each:
//   <form> check <ms> <ns a card>
//   <form> read <ms> <ns a card>
//   <form> slices <ms> <ns a card>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "bench_names.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_slices.h"

namespace {

using phonedb::VCardFile;

constexpr int kRounds = 3;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The shortest of kRounds runs of `run`, in seconds of CPU time.
double Best(const std::function<void()>& run) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double start = CpuSeconds();
    run();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

using phonedb::bench::Letters;

std::string Digits(int number, int count) {
  std::string digits(static_cast<size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i) {
    digits[static_cast<size_t>(i)] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return digits;
}

// Appends each piece to `out`.
void Append(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) out.append(piece);
}

std::string PlainCards(int count) {
  std::string cards;
  for (int number = 0; number < count; ++number) {
    const std::string letters = Letters(number);
    Append(cards,
           {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Q", letters, ";Anna;;;\r\nFN:Anna Q", letters,
            "\r\nEMAIL:anna.", letters, "@example.com\r\nTEL;TYPE=HOME:416-", Digits(number * 7, 3),
            "-", Digits(number, 4), "\r\nTEL;TYPE=FAX:905-", Digits(number * 3, 3), "-",
            Digits(number * 11, 4), "\r\nADR;TYPE=HOME:;;12 Maple Avenue;Toronto;ON;M5H 2N2;\r\n",
            "NOTE:met at the conference\\, call after 6\r\nEND:VCARD\r\n"});
  }
  return cards;
}

std::string OlderCards(int count) {
  std::string cards;
  for (int number = 0; number < count; ++number) {
    const std::string letters = Letters(number);
    Append(cards, {"BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:M\xFC", letters,
                   ";J\xF6rg\nFN;CHARSET=ISO-8859-1:J\xF6rg M\xFC", letters,
                   "\nTEL;HOME;VOICE:416-", Digits(number * 7, 3), "-", Digits(number, 4),
                   "\nADR;HOME:;;12 Maple Avenue;Toronto;ON;M5H 2N2;Cana\n da\n",
                   "NOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:met at the conf=E9rence",
                   "=0D=0A=\ncall after 6\nEND:VCARD\n"});
  }
  return cards;
}

void Report(const char* form, const char* what, double seconds, int cards) {
  std::printf("%s %s %.1f %.0f\n", form, what, seconds * 1e3, seconds * 1e9 / cards);
}

void Measure(const char* form, const std::string& text, int cards) {
  long checked = 0;
  Report(form, "check", Best([&] { checked = phonedb::CheckVCards(text).cards; }), cards);
  size_t read = 0;
  Report(form, "read", Best([&] { read = phonedb::ReadVCards(text).cards.size(); }), cards);
  size_t sliced = 0;
  Report(form, "slices", Best([&] {
           sliced = 0;
           phonedb::ReadVCardSlices(text, 256,
                                    [&sliced](VCardFile& slice) { sliced += slice.cards.size(); });
         }),
         cards);
  if (checked != cards || read != static_cast<size_t>(cards) ||
      sliced != static_cast<size_t>(cards)) {
    std::fprintf(stderr, "vcard_bench: %s: not every card was read\n", form);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int cards = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (cards <= 0) {
    std::fprintf(stderr, "usage: vcard_bench [cards]\n");
    return 2;
  }
  Measure("plain", PlainCards(cards), cards);
  Measure("older", OlderCards(cards), cards);
  return 0;
}
