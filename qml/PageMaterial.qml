import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Vesk 1.0

// The page's own material: one half of the spread picture (u' = positionU + 0.5·u, turned upside
// down for the picture's top row, mirrored beyond 1), lit by one directional light. Both faces of a
// bent sheet take the light alike; `cullMode` decides which face is drawn at all.
Material {
    id: root

    property real positionU: 0
    property int cullMode: CullFace.Back
    property vector3d lightDirection: Qt.vector3d(0, 0, -1)
    property alias pageImage: page_image

    parameters: [
        Parameter {
            name: "pageTexture"
            value: Texture2D {
                minificationFilter: Texture.Linear
                magnificationFilter: Texture.Linear
                wrapMode.x: WrapMode.MirroredRepeat
                wrapMode.y: WrapMode.ClampToEdge
                generateMipMaps: false
                ReaderPageTexture { id: page_image }
            }
        },
        Parameter { name: "positionU"; value: root.positionU },
        Parameter { name: "lightDirection"; value: root.lightDirection }
    ]

    effect: Effect {
        techniques: Technique {
            filterKeys: FilterKey { name: "renderingStyle"; value: "forward" }
            graphicsApiFilter {
                api: GraphicsApiFilter.OpenGL
                profile: GraphicsApiFilter.NoProfile
                majorVersion: 2
                minorVersion: 0
            }
            renderPasses: RenderPass {
                renderStates: [
                    CullFace { mode: root.cullMode },
                    DepthTest { depthFunction: DepthTest.Less }
                ]
                shaderProgram: ShaderProgram {
                    vertexShaderCode: "
                        #version 110
                        attribute vec3 vertexPosition;
                        attribute vec2 vertexTexCoord;
                        uniform mat4 modelMatrix;
                        uniform mat4 mvp;
                        uniform float positionU;
                        varying vec2 texCoord;
                        varying vec3 worldPosition;
                        void main()
                        {
                            texCoord = vec2(positionU + 0.5 * vertexTexCoord.x, 1.0 - vertexTexCoord.y);
                            worldPosition = vec3(modelMatrix * vec4(vertexPosition, 1.0));
                            gl_Position = mvp * vec4(vertexPosition, 1.0);
                        }"
                    fragmentShaderCode: "
                        #version 110
                        uniform sampler2D pageTexture;
                        uniform vec3 lightDirection;
                        varying vec2 texCoord;
                        varying vec3 worldPosition;
                        void main()
                        {
                            // The mesh carries no normals: the surface's own slope gives them.
                            vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
                            float diffuse = abs(dot(normal, normalize(-lightDirection)));
                            vec4 colour = texture2D(pageTexture, texCoord);
                            gl_FragColor = vec4(colour.rgb * (0.45 + 0.55 * diffuse), 1.0);
                        }"
                }
            }
        }
    }
}
