// Entry of the colour bundle: the few calls the app makes into the Material
// colour library. The bundle puts them on the global "dravikColor" (the
// engine has no globalThis).
import {
  Blend, Hct, MaterialDynamicColors, TemperatureCache, TonalPalette, ViewingConditions, lstarFromArgb,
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

// The library makes a new definition object for a role each time one is
// asked for, so the colour each definition remembers per scheme is never
// found again and the roles behind the others (the surfaces, the containers)
// are worked out over and over. The definitions are fixed, so each is made
// once here; the answers stay the library's own.
(function keepRoleDefinitions(roleTable) {
  const seen = new Set();
  for (let proto = Object.getPrototypeOf(roleTable); proto && proto !== Object.prototype;
       proto = Object.getPrototypeOf(proto)) {
    for (const name of Object.getOwnPropertyNames(proto)) {
      const make = roleTable[name];
      if (name === 'constructor' || seen.has(name) || typeof make !== 'function' || make.length !== 0) continue;
      seen.add(name);
      let made;
      roleTable[name] = function () {
        if (made === undefined) made = make.call(this);
        return made;
      };
    }
  }
})(MaterialDynamicColors.colorSpec);

// The colour temperatures of the content and fidelity variants are kept in
// a Map keyed by colour objects, which this engine searches one entry after
// another (hundreds of lookups while sorting 361 colours). Each colour keeps
// its own temperature instead; the values and their order are unchanged.
Object.defineProperty(TemperatureCache.prototype, 'tempsByHct', {
  get() {
    if (this.dravikTemperatures === undefined) {
      const all = this.hctsByHue.concat([this.input]);
      for (const hct of all) hct.dravikTemperature = TemperatureCache.rawTemperature(hct);
      this.dravikTemperatures = { size: all.length, get: (hct) => hct.dravikTemperature };
    }
    return this.dravikTemperatures;
  },
});

// The app gives the engine a native HCT solver ("dravikNative", the same
// steps in C++); the script engine runs the solver and the CAM16 step, the
// hot spots of a scheme, too slowly. Without it (under Node) the library's own one runs.
// The CAM16 hue and chroma of every new colour go the same way.
if (typeof dravikNative !== 'undefined') {
  Hct.from = (hue, chroma, tone) => Hct.fromInt(dravikNative.solve(hue, chroma, tone));
  Hct.prototype.setInternalState = function (argb) {
    this.internalHue = dravikNative.camHue(argb);
    this.internalChroma = dravikNative.lastChroma();
    this.internalTone = lstarFromArgb(argb);
    this.argb = argb;
  };
}

// The viewing conditions the native solver needs.
export const viewing = ViewingConditions.DEFAULT;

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

// Hue, chroma and tone of a colour (alpha ignored).
export function toHct(argb) {
  const hct = Hct.fromInt((argb | 0xff000000) >>> 0);
  return [hct.hue, hct.chroma, hct.tone];
}

// The design colour's hue moved toward the source colour's (at most 15°).
export function harmonize(design, source) {
  return Blend.harmonize(design >>> 0, source >>> 0) >>> 0;
}
