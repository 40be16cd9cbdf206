// The command map's argument and result types (commands.ts, records.ts)
// against the shapes the C++ record descriptions give every command
// (tests/data/command_shapes.json, held to the C++ side by the CommandShapes
// test): a field the page reads that the program does not write or writes as
// null, an argument under a key the program does not read, or one sent as
// null where the program refuses null, fails here.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const uiRoot = resolve(import.meta.dirname, '../..');
interface Shapes {
  args: string;
  result: string;
}
const program = JSON.parse(readFileSync(resolve(uiRoot, '../tests/data/command_shapes.json'), 'utf8')) as Record<
  string,
  Shapes
>;

/** Each command's argument and result types as the page declares them, in the C++ side's notation. */
function pageShapes(): Record<string, Shapes> {
  const probe = resolve(uiRoot, 'shared/api/resultShapesProbe.ts');
  const probeText =
    "import type { CommandArgs, CommandName, CommandResult } from './commands';\n" +
    'export type AllArgs = { [C in CommandName]: CommandArgs<C> };\n' +
    'export type AllResults = { [C in CommandName]: CommandResult<C> };\n';
  const options: ts.CompilerOptions = {
    strict: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    skipLibCheck: true,
    noEmit: true,
    types: [],
  };
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (name, language, ...rest) =>
    resolve(name) === probe ? ts.createSourceFile(name, probeText, language) : getSourceFile(name, language, ...rest);
  const fileExists = host.fileExists.bind(host);
  host.fileExists = (name) => resolve(name) === probe || fileExists(name);
  const compiled = ts.createProgram([probe], options, host);
  const checker = compiled.getTypeChecker();
  const [argsAlias, resultsAlias] = compiled.getSourceFile(probe)!.statements.filter(ts.isTypeAliasDeclaration);
  const alias = resultsAlias;

  const typeOf = (symbol: ts.Symbol) => checker.getTypeOfSymbolAtLocation(symbol, alias);
  const shapeOf = (type: ts.Type): string => {
    if (type.isUnion()) {
      // An optional key's `undefined` is said by its "?".
      const parts = new Set(type.types.map((t) => (t.flags & ts.TypeFlags.BooleanLiteral ? 'boolean' : shapeOf(t))));
      parts.delete('undefined');
      const nullable = parts.delete('null');
      return [...parts].join('|') + (nullable ? '|null' : '');
    }
    if (type.flags & ts.TypeFlags.Null) return 'null';
    if (type.flags & ts.TypeFlags.Undefined) return 'undefined';
    if (type.flags & ts.TypeFlags.NumberLike) return 'number';
    if (type.flags & ts.TypeFlags.StringLike) return 'string';
    if (type.flags & ts.TypeFlags.BooleanLike) return 'boolean';
    if (type.flags & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return 'any';
    if (checker.isArrayType(type)) return `[${shapeOf(checker.getTypeArguments(type as ts.TypeReference)[0])}]`;
    const properties = checker.getPropertiesOfType(type);
    const index = checker.getIndexInfoOfType(type, ts.IndexKind.String);
    if (properties.length === 0 && index) return index.type.flags & ts.TypeFlags.Never ? '{}' : 'map';
    const key = (p: ts.Symbol) => p.name + (p.flags & ts.SymbolFlags.Optional ? '?' : '');
    return `{${properties.map((p) => `${key(p)}:${shapeOf(typeOf(p))}`).join(',')}}`;
  };

  const shapes: Record<string, Shapes> = {};
  const commandsOf = (declaration: ts.TypeAliasDeclaration) =>
    checker.getPropertiesOfType(checker.getTypeAtLocation(declaration.name));
  for (const command of commandsOf(resultsAlias)) shapes[command.name] = { args: '', result: shapeOf(typeOf(command)) };
  for (const command of commandsOf(argsAlias)) shapes[command.name].args = shapeOf(typeOf(command));
  return shapes;
}

/**
 * The shape with every record's keys in byte order: JSON's key order means
 * nothing to the page, and an interface that extends another lists its own
 * keys first.
 */
function sortedKeys(shape: string): string {
  let at = 0;
  const union = (): string => {
    const parts = [atom()];
    while (shape[at] === '|') {
      at += 1;
      parts.push(atom());
    }
    return parts.join('|');
  };
  const atom = (): string => {
    if (shape[at] === '[') {
      at += 1;
      const inner = union();
      at += 1; // ]
      return `[${inner}]`;
    }
    if (shape[at] === '{') {
      at += 1;
      const members: string[] = [];
      while (shape[at] !== '}') {
        const colon = shape.indexOf(':', at);
        const key = shape.slice(at, colon);
        at = colon + 1;
        members.push(`${key}:${union()}`);
        if (shape[at] === ',') at += 1;
      }
      at += 1; // }
      return `{${members.sort().join(',')}}`;
    }
    const word = /^[a-z]+/.exec(shape.slice(at))![0];
    at += word.length;
    return word;
  };
  return union();
}

describe('the command map', () => {
  const declared = pageShapes();
  const names = Object.keys({ ...program, ...declared }).sort();
  const differing = (part: keyof Shapes) =>
    names
      .filter((name) => {
        const [ours, theirs] = [program[name]?.[part], declared[name]?.[part]];
        return ours === undefined || theirs === undefined || sortedKeys(ours) !== sortedKeys(theirs);
      })
      .map(
        (name) =>
          `${name}\n  program: ${program[name]?.[part] ?? '(no such command)'}\n  page:    ${declared[name]?.[part] ?? '(not in the map)'}`,
      );

  it('declares each result as the program writes it', () => {
    expect(differing('result')).toEqual([]);
  });

  it('sends each argument under a key the program reads, null only where it takes null', () => {
    expect(differing('args')).toEqual([]);
  });
});
