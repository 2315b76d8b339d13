// encode_bench's table of quantised pictures: per picture of a small table (flat antialiased
// fills, text, a gradient, photograph-like), at 16 and 256 colours, how much of the flat areas
// stays one colour and the PSNR, for `kvr encode`'s encoder and for the earlier two-run
// quantisation, with and without dithering, computed in the same run.
#pragma once

namespace bench {

// Prints the table on stdout.
void PrintQuantiseTable();

}  // namespace bench
