// The free-format reader every text data file goes through. The first byte
// picks a sequence of reads (two bits a read, cycled), the rest is the file;
// the reads go on until the data ends or a read fails.

#include "fuzz_support.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    FreeFormatReader reader(input.rest, "FUZZ.DAT");
    try {
        // each read consumes at least one item or line, so the loop ends
        for (int step = 0; step < 100000 && !reader.atEnd(); ++step) {
            switch ((input.choice >> (2 * (step % 4))) & 3) {
                case 0:
                    (void)reader.readInt16();
                    (void)reader.readInt32();
                    break;
                case 1:
                    (void)reader.readFloat();
                    (void)reader.readDouble();
                    break;
                case 2:
                    (void)reader.readText();
                    reader.skipRestOfLine();
                    break;
                default:
                    (void)reader.readComment();
                    (void)reader.readLine();
                    break;
            }
            (void)reader.lineNumber();
        }
    } catch (const RuntimeFailure&) {
        // a damaged file ends in the reader's failure text
    }
    return 0;
}
