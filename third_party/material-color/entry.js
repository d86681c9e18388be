// Entry of the colour bundle: the few calls the app makes into the Material
// colour library. The bundle puts them on the global "dravikColor" (the
// engine has no globalThis).
import {
  Hct, TonalPalette,
  SchemeContent, SchemeExpressive, SchemeFidelity, SchemeFruitSalad, SchemeMonochrome,
  SchemeNeutral, SchemeRainbow, SchemeTonalSpot, SchemeVibrant,
} from '@material/material-color-utilities';

const variants = {
  tonalSpot: SchemeTonalSpot,
  fidelity: SchemeFidelity,
  monochrome: SchemeMonochrome,
  neutral: SchemeNeutral,
  vibrant: SchemeVibrant,
  expressive: SchemeExpressive,
  content: SchemeContent,
  rainbow: SchemeRainbow,
  fruitSalad: SchemeFruitSalad,
};

// The role colours (unsigned ARGB) of the seeded scheme, in the order of names.
export function scheme(seed, dark, variant, names) {
  const Scheme = variants[variant];
  if (!Scheme) throw new Error('unknown scheme variant: ' + variant);
  const result = new Scheme(Hct.fromInt(seed >>> 0), !!dark, 0.0);
  return names.map((name) => {
    const value = result[name];
    if (typeof value !== 'number') throw new Error('unknown colour role: ' + name);
    return value >>> 0;
  });
}

// The opaque colour of hue, chroma and tone.
export function hct(hue, chroma, tone) {
  return Hct.from(hue, chroma, tone).toInt() >>> 0;
}

// Tone t of the tonal palette of a colour's hue and chroma.
export function tone(argb, t) {
  return TonalPalette.fromInt(argb >>> 0).tone(t) >>> 0;
}
