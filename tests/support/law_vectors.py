#!/usr/bin/env python3
"""Expected bits of the cross-feed law for hard inputs, computed outside the build.

Prints the rows of the table in tests/support/LawVectors.cpp. Python's floats are IEEE doubles
with 53-bit arithmetic and struct rounds a double to the nearest float, so the
expected outputs come from the law exactly as written:

    gL = 2 - GainL, gR = 2 - GainR, sL = PanL, sR = 1 - PanR   (floats)
    tL = float(gL*L*gL)            tR = float(gR*R*gR)
    left  = float((1 - sL)*tL + sR*tR)
    right = float((1 - sR)*tR + sL*tL)

with the internal values of the displayed settings as the parameter table maps
them (gains display 0..20 onto 0..2, pans 0..50 onto 0..1, in double, then
float). The inputs are searched for with exact integer arithmetic: each hard row
is one where carrying the products or the sums in 64-bit precision (x87) instead
of 53 bits changes an output by one ulp. Deterministic: the same table every run.
"""
import random
import struct
from fractions import Fraction


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def internal(display, span, top):
    # 0 + (top - 0) * ((display - 0) / span), in double, then float
    return f32(0.0 + (top - 0.0) * ((display - 0.0) / span))


def weights(gain_l, gain_r, pan_l, pan_r):
    g_l = f32(2.0 - internal(gain_l, 20.0, 2.0))
    g_r = f32(2.0 - internal(gain_r, 20.0, 2.0))
    s_l = internal(pan_l, 50.0, 1.0)
    s_r = f32(1.0 - internal(pan_r, 50.0, 1.0))
    return g_l, g_r, s_l, s_r


def law(w, left, right):
    g_l, g_r, s_l, s_r = w
    t_l = f32(g_l * left * g_l)
    t_r = f32(g_r * right * g_r)
    return f32((1.0 - s_l) * t_l + s_r * t_r), f32((1.0 - s_r) * t_r + s_l * t_l)


# ---- Exact rounding, for the search and for the 64-bit comparison only.

def round_bits(x, precision):
    """x (a Fraction) rounded to `precision` significant bits, ties to even."""
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    x = abs(x)
    exponent = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** exponent > x:
        exponent -= 1
    scale = Fraction(2) ** (precision - 1 - exponent)
    scaled = x * scale
    whole = scaled.numerator // scaled.denominator
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole / scale


def law_rounded_through(w, left, right, precision):
    """The law with every double operation rounded to `precision` bits."""
    g_l, g_r, s_l, s_r = (Fraction(v) for v in w)
    r = lambda v: round_bits(v, precision)
    t_l = round_bits(r(g_l * Fraction(left) * g_l), 24)
    t_r = round_bits(r(g_r * Fraction(right) * g_r), 24)
    out_l = round_bits(r(r(r(1 - s_l) * t_l) + r(s_r * t_r)), 24)
    out_r = round_bits(r(r(r(1 - s_r) * t_r) + r(s_l * t_l)), 24)
    return float(out_l), float(out_r)


def significant_bits(n):
    return n.bit_length()


def first_multiple_in(a, modulus, low, high):
    """The least x >= 0 with low <= a*x mod modulus <= high (0 <= low <= high <
    modulus), or None; by the usual descent through a's continued fraction."""
    if low == 0:
        return 0
    a %= modulus
    if a == 0:
        return None
    x = -(-low // a)
    if a * x <= high:
        return x
    # a*x - modulus*y in [low, high] for some y: the least such y solves the same
    # problem modulo a.
    y = first_multiple_in(modulus % a, a, (-high) % a, (-low) % a)
    if y is None:
        return None
    x = -(-(low + modulus * y) // a)
    return x if a * x - modulus * y <= high else None


def hard_sample(gain):
    """A sample v = m / 2^24 (m < 2^24) for which float(gain*v*gain) rounds
    differently through 64 bits than through 53, or None. With gain = G * 2^a (G
    odd) the exact product is N = G^2 * m scaled by a power of two. It rounds to
    float by its top 24 bits; it is hard when the bits below lie just off the
    midpoint, N mod 2^(n-24) = 2^(n-25) + E with 2^(n-65) < |E| < 2^(n-54) for an
    n-bit N: 53-bit rounding lands on the midpoint itself (a tie, settled to
    even), 64-bit rounding keeps the side E is on."""
    odd = Fraction(gain).numerator
    while odd % 2 == 0:
        odd //= 2
    square = odd * odd
    if significant_bits(square) < 45:  # a short gain has no bits that far down
        return None
    for n in (significant_bits(square) + 24, significant_bits(square) + 23):
        modulus, middle = 2 ** (n - 24), 2 ** (n - 25)
        near, far = 2 ** (n - 65) + 1, 2 ** (n - 54) - 1
        for low, high in ((middle + near, middle + far), (middle - far, middle - near)):
            m = first_multiple_in(square, modulus, low, high)
            if m is not None and m < 2 ** 24 and significant_bits(square * m) == n:
                return m / 2.0 ** 24
    return None


def product_differs(gain, sample):
    exact = Fraction(gain) * Fraction(sample) * Fraction(gain)
    return round_bits(round_bits(exact, 53), 24) != round_bits(round_bits(exact, 64), 24)


def main():
    rng = random.Random(20)
    rows = []

    def add(what, displays, left, right):
        left, right = f32(left), f32(right)
        w = weights(*displays)
        out = law(w, left, right)
        x87 = law_rounded_through(w, left, right, 64)
        differs = (bits(out[0]) != bits(x87[0])) or (bits(out[1]) != bits(x87[1]))
        rows.append((what, displays, w, left, right, out, differs))

    # Ordinary frames: the defaults and gains away from unity.
    add('defaults', (10.0, 10.0, 10.0, 40.0), 0.5, -0.25)
    add('gains and shares away from the defaults', (0.0, 15.0, 15.0, 20.0), 0.3, -0.7)

    # g^2 * L and g^2 * R just off a midpoint: first with the identity shares
    # (PanL 0, PanR 50), where each output is its product itself, then with the
    # default shares and others.
    shares = [(0.0, 50.0)] * 4 + [(10.0, 40.0)] * 3 + [(17.0, 29.0)] * 3
    for pan_l, pan_r in shares:
        while True:
            gain_l, gain_r = (f32(rng.uniform(0.5, 9.5)) for _ in range(2))
            g_l, g_r, _, _ = weights(gain_l, gain_r, pan_l, pan_r)
            left, right = hard_sample(g_l), hard_sample(g_r)
            if left is None or right is None:
                continue
            right = -right
            if product_differs(g_l, left) and product_differs(g_r, right):
                break
        add('g^2 L and g^2 R off a midpoint, PanL %g PanR %g' % (pan_l, pan_r),
            (gain_l, gain_r, pan_l, pan_r), left, right)

    # (1 - sL) tL on a midpoint and sR tR far below it: with PanL 12.5 the left
    # share is 0.75, and 0.75 L is a midpoint for an odd 24-bit L below 2^25/3
    # (times 2^-24). 53-bit sums drop sR tR and settle the tie to even; 64-bit
    # sums keep it.
    found = 0
    while found < 4:
        m = rng.randrange(2 ** 23, 2 ** 25 // 3) | 1
        left = m / 2.0 ** 24
        right = rng.choice((1, -1)) * (1 + rng.randrange(2 ** 23) / 2.0 ** 23) * 2.0 ** -58
        displays = (10.0, 10.0, 12.5, 40.0)
        w = weights(*displays)
        if law(w, left, right)[0] != law_rounded_through(w, left, right, 64)[0]:
            add('(1 - sL) tL on a midpoint, sR tR below half a 53-bit ulp', displays, left, right)
            found += 1

    print('\n'.join(format_row(r) for r in rows))


def format_row(row):
    what, displays, w, left, right, out, differs = row
    x87 = law_rounded_through(w, left, right, 64)
    changed = [side for side, a, b in (('left', out[0], x87[0]), ('right', out[1], x87[1])) if bits(a) != bits(b)]
    note = '    // through 64 bits: %s one ulp off\n' % ' and '.join(changed) if changed else ''
    hexes = lambda values: ', '.join('0x%08X' % bits(v) for v in values)
    return '%s    {"%s",\n     {%s}, {%s},\n     {%s}, {%s}},' % (
        note, what, hexes(displays), hexes(w), hexes((left, right)), hexes(out))


if __name__ == '__main__':
    main()
