// Cost of reading the native registry file: a key with many values, as a store that
// something filled with 80,000 values of one key holds it, read back whole.
#include "posix/RegistryTree.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The registration of one class and a key with `count` string values.
std::string Text(int count)
{
    std::string text = "Corvane registry 1\n"
                       "[HKEY_CLASSES_ROOT\\CLSID\\{D279BAC6-EC61-4130-ABA4-23D774846F60}\\InprocServer32]\n"
                       "@=sz:\"/usr/lib/libBrivo.so%00\"\n"
                       "\"ThreadingModel\"=sz:\"Both%00\"\n"
                       "[HKEY_CURRENT_USER\\Software\\Filler]\n";
    for (int i = 0; i < count; ++i)
        text += "\"value" + std::to_string(i) + "\"=sz:\"some data " + std::to_string(i) + "%00\"\n";
    return text;
}

void BM_ParseRegistryText(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string text = Text(count);
    for (auto _ : state) {
        RegistryTree tree;
        if (!RegistryTree::ParseText(text, tree)) return state.SkipWithError("the text did not parse");
        benchmark::DoNotOptimize(tree);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ParseRegistryText)->Arg(8000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
